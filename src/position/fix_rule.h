#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "core/settings.h"

namespace survey {

/// Which receiver reports the site may take, and how long to wait for one.
struct FixRule {
    std::chrono::milliseconds wait{20000};  // longest wait for an acceptable fix
    double maxErrorM = 50;                  // largest horizontal error, when one is reported
    std::chrono::milliseconds maxAge{5000}; // oldest fix, by this computer's clock
};

/// The rule configured by gnss/wait_s and gnss/max_error_m.
FixRule fixRule(const Settings& settings);

/// One position report of the receiver. Values the receiver did not send are not-a-number (or no time).
struct PositionReport {
    int fixDimensions = 0; // 0 or 1: no fix; 2: 2-D; 3: 3-D
    double latitude = 0;
    double longitude = 0;
    double horizontalErrorM = 0;
    std::optional<std::chrono::system_clock::time_point> time;
};

/// Why the rule refuses the report at `now`, in the operator's words; no value when the report is acceptable.
std::optional<std::string> refusal(const PositionReport& report, const FixRule& rule,
                                   std::chrono::system_clock::time_point now);

/// The failure text when the wait ends without an acceptable fix: "no fix after 20 s", followed by the last
/// refusal when there was one.
std::string noFixText(const FixRule& rule, const std::optional<std::string>& lastRefusal);

} // namespace survey
