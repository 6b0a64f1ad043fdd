#include "pause.h"

#include <thread>

namespace survey {

void SleepPause::wait(std::chrono::milliseconds duration) {
    if (duration.count() > 0)
        std::this_thread::sleep_for(duration);
}

} // namespace survey
