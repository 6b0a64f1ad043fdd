#pragma once

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "position/position_source.h"

namespace survey::testing {

/// A position source that answers after `delay` (or once told to answer now) with the fix it was given, or
/// fails with `failure`.
class FakePositionSource final : public PositionSource {
public:
    std::optional<SiteFix> fix;
    std::string failure = "no fix after 20 s";
    std::chrono::milliseconds delay{0};
    std::atomic<bool> answerNow{false}; // ends the delay early
    std::atomic<int> waits{0};
    std::atomic<bool> stopped{false};

    SiteFix waitForFix(std::stop_token stop) override {
        ++waits;
        const auto until = std::chrono::steady_clock::now() + delay;
        while (std::chrono::steady_clock::now() < until && !answerNow) {
            if (stop.stop_requested()) {
                stopped = true;
                throw PositionError("the wait for a GNSS fix was cancelled");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (!fix)
            throw PositionError(failure);
        return *fix;
    }
    std::string description() const override { return "the test receiver"; }
    std::chrono::milliseconds waitLimit() const override { return delay; }
};

} // namespace survey::testing
