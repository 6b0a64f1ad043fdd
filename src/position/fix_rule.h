#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "core/settings.h"
#include "position/site_fix.h"

namespace survey {

/// Which receiver reports the site may take, and how long to wait for one.
struct FixRule {
    std::chrono::milliseconds wait{20000};  // longest wait for an acceptable fix
    double maxErrorM = 50;                  // largest horizontal error, when one is reported
    std::chrono::milliseconds maxAge{5000}; // oldest fix, by when gpsd delivered it
};

/// The rule configured by gnss/wait_s and gnss/max_error_m.
FixRule fixRule(const Settings& settings);

/// One position report of the receiver. Values the receiver did not send are not-a-number (or no time).
struct PositionReport {
    int fixDimensions = 0; // 0 or 1: no fix; 2: 2-D; 3: 3-D; anything else is not a mode
    double latitude = 0;
    double longitude = 0;
    double horizontalErrorM = 0;
    std::optional<std::chrono::system_clock::time_point> time; // the receiver's time stamp: GNSS time
    std::chrono::steady_clock::time_point arrival;             // when gpsd delivered it, on this computer
};

/// Why the rule refuses the report at `now` (this computer's monotonic clock), in the operator's words; no
/// value when the report is acceptable. Freshness goes by the report's arrival, never by comparing its time
/// stamp with this computer's clock, which may be off on a field laptop. Refused: a mode other than 2-D or
/// 3-D, a position out of range, no time stamp, an arrival longer ago than the rule's age, an error
/// estimate that is negative or infinite (not-a-number means none was reported), or above the rule's.
std::optional<std::string> refusal(const PositionReport& report, const FixRule& rule,
                                   std::chrono::steady_clock::time_point now);

/// The site fix an accepted report gives, with the satellites when the receiver counted them and the
/// difference between this computer's clock (`computerTime`, when the report came) and the report's time.
SiteFix siteFixOf(const PositionReport& report, std::optional<int> satellites,
                  std::chrono::system_clock::time_point computerTime);

/// The failure text when the wait ends without an acceptable fix: "no fix after 20 s", followed by the last
/// refusal when there was one.
std::string noFixText(const FixRule& rule, const std::optional<std::string>& lastRefusal);

} // namespace survey
