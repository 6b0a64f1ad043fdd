#pragma once

#include <ctime>

namespace survey {

/// A local calendar time with its microseconds.
struct LocalTime {
    std::tm calendar{};
    int microsecond = 0;
};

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
