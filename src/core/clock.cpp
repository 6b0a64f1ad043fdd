/*
 * Takes one reading of the system clock and splits it into local calendar time, microseconds and
 * UTC offset. The offset comes from turning the calendar fields back into seconds as if they were
 * UTC and subtracting the true seconds.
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

namespace {

/// Days from 1970-01-01 to the given day of the proleptic Gregorian calendar.
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    // Years run from March here, so a leap day comes last and shifts no later month.
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 1970-01-01 becomes year 1969, era 4, day 135080 of the era: 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

} // namespace

int utcOffsetMinutes(const std::tm& local, std::int64_t seconds) {
    // A real date has tm_mday from 1, so 0 marks localCalendar's all-zero failure result.
    if (local.tm_mday == 0) // the calendar time could not be had
        return 0;
    const std::int64_t localSeconds =
        daysFromCivil(local.tm_year + 1900LL, static_cast<unsigned>(local.tm_mon + 1),
                      static_cast<unsigned>(local.tm_mday)) *
            86400 +
        local.tm_hour * 3600LL + local.tm_min * 60LL + local.tm_sec;
    // Two hours ahead of UTC gives 7200 / 60 = 120.
    return static_cast<int>((localSeconds - seconds) / 60);
}

LocalTime SystemClock::now() const {
    const auto moment = std::chrono::system_clock::now();
    const auto sinceEpoch = moment.time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch);
    LocalTime result;
    result.calendar = localCalendar(seconds.count());
    result.utcOffsetMinutes = utcOffsetMinutes(result.calendar, seconds.count());
    result.microsecond =
        static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch - seconds).count());
    return result;
}

} // namespace survey
