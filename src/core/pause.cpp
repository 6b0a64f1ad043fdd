#include "pause.h"

#include <algorithm>
#include <thread>

namespace survey {

void SleepPause::wait(std::chrono::milliseconds duration) {
    if (duration.count() > 0)
        std::this_thread::sleep_for(duration);
}

CancellablePause::CancellablePause(Cancellation& cancellation,
                                   std::function<void(std::chrono::seconds left)> countdown)
    : cancellation_(cancellation), countdown_(std::move(countdown)) {}

void CancellablePause::wait(std::chrono::milliseconds duration) {
    using namespace std::chrono;
    cancellation_.stopIfCancelled();
    const auto end = steady_clock::now() + duration;
    for (auto now = steady_clock::now(); now < end; now = steady_clock::now()) {
        const auto remaining = duration_cast<milliseconds>(end - now);
        const auto left = ceil<seconds>(remaining);
        if (countdown_)
            countdown_(left);
        // Sleep to the next whole second left, so the countdown ticks on the second.
        const milliseconds toNextTick = remaining - duration_cast<milliseconds>(left - seconds(1));
        if (cancellation_.waitFor(std::clamp(toNextTick, milliseconds(1), remaining)))
            throw ActionCancelled();
    }
}

} // namespace survey
