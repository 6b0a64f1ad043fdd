#pragma once

#include <cstdint>
#include <ctime>

namespace survey {

/// A local calendar time with its microseconds.
struct LocalTime {
    std::tm calendar{};
    int microsecond = 0;
    int utcOffsetMinutes = 0; ///< how far local time is ahead of UTC (negative west of Greenwich)
};

/// How far the local calendar time `local` of the moment `seconds` since 1970-01-01 UTC is ahead of UTC,
/// in minutes.
int utcOffsetMinutes(const std::tm& local, std::int64_t seconds);

/// `seconds` since 1970-01-01 UTC as local calendar time; an all-zero std::tm when it cannot be converted.
std::tm localCalendar(std::int64_t seconds);

/// Source of the current local time.
class Clock {
public:
    virtual ~Clock() = default;
    virtual LocalTime now() const = 0;
};

/// The system's wall clock in the local time zone.
class SystemClock final : public Clock {
public:
    LocalTime now() const override;
};

} // namespace survey
