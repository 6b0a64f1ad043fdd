#include "pause.h"

#include <algorithm>
#include <thread>

namespace survey {

using namespace std::chrono;

std::optional<milliseconds> Pause::waitForAnswer(milliseconds duration, milliseconds interval,
                                                 const std::function<bool(milliseconds left)>& answered) {
    // The time is counted from what the tries took and what was asked to be waited, not read from a clock
    // around the waits, so that a pause that only records its waits sees the same tries as one that sleeps.
    milliseconds passed{0};
    while (passed < duration) {
        const auto tryStart = steady_clock::now();
        const bool answer = answered(duration - passed);
        const auto spent = ceil<milliseconds>(steady_clock::now() - tryStart);
        passed += spent;
        if (answer)
            return passed;
        const milliseconds gap = std::min(interval - spent, duration - passed);
        if (gap > milliseconds(0)) {
            waitPart(gap, duration - passed);
            passed += gap;
        }
    }
    return std::nullopt;
}

void Pause::waitPart(milliseconds part, milliseconds) {
    wait(part);
}

void SleepPause::wait(milliseconds duration) {
    if (duration.count() > 0)
        std::this_thread::sleep_for(duration);
}

CancellablePause::CancellablePause(Cancellation& cancellation, std::function<void(seconds left)> countdown)
    : cancellation_(cancellation), countdown_(std::move(countdown)) {}

void CancellablePause::wait(milliseconds duration) {
    waitPart(duration, duration);
}

void CancellablePause::waitPart(milliseconds part, milliseconds whole) {
    cancellation_.stopIfCancelled();
    const auto start = steady_clock::now();
    const auto end = start + part;
    const auto wholeEnd = start + whole;
    for (auto now = start; now < end; now = steady_clock::now()) {
        const auto wholeLeft = duration_cast<milliseconds>(wholeEnd - now);
        const auto left = ceil<seconds>(wholeLeft);
        if (countdown_)
            countdown_(left);
        // Sleep to the next whole second left, so the countdown ticks on the second.
        const milliseconds toNextTick = wholeLeft - duration_cast<milliseconds>(left - seconds(1));
        const milliseconds partLeft = std::max(duration_cast<milliseconds>(end - now), milliseconds(1));
        if (cancellation_.waitFor(std::clamp(toNextTick, milliseconds(1), partLeft)))
            throw ActionCancelled();
    }
}

} // namespace survey
