#include "clock.h"

#include <chrono>

namespace survey {

LocalTime SystemClock::now() const {
    const auto moment = std::chrono::system_clock::now();
    const auto sinceEpoch = moment.time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch);
    const std::time_t whole = seconds.count();
    LocalTime result;
    localtime_r(&whole, &result.calendar);
    result.microsecond =
        static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch - seconds).count());
    return result;
}

} // namespace survey
