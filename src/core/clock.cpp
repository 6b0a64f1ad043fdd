/*
 * Reads the system clock once, so that the whole seconds, turned into local calendar fields, and
 * the microseconds left over belong to the same instant.
 */
#include "clock.h"

#include <chrono>

namespace survey {

std::tm localCalendar(std::int64_t seconds) {
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm local{};
#ifdef _WIN32
    if (::localtime_s(&local, &time) != 0)
        return std::tm{};
#else
    if (::localtime_r(&time, &local) == nullptr)
        return std::tm{};
#endif
    return local;
}

LocalTime SystemClock::now() const {
    const auto moment = std::chrono::system_clock::now();
    const auto sinceEpoch = moment.time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch);
    LocalTime result;
    result.calendar = localCalendar(seconds.count());
    // What the whole seconds leave over: 5.25 s after the epoch gives 250000.
    result.microsecond =
        static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch - seconds).count());
    return result;
}

} // namespace survey
