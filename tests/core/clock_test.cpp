/*
 * Checks utcOffsetMinutes with moments given twice, as local calendar time and as seconds since
 * 1970 UTC.
 */
#include <gtest/gtest.h>

#include "core/clock.h"

namespace survey::testing {
namespace {

TEST(UtcOffset, IsTheLocalCalendarTimeLessTheMomentInMinutes) {
    struct Case {
        const char* name;
        int year, month, day, hour, minute; // local calendar time
        std::int64_t seconds;               // the same moment since 1970 UTC
        // Positive east of UTC: 23:35 on the 6th is 7 h 30 min behind 07:05 on the 7th, so -450.
        int expected;
    };
    // 2026-06-07 07:05:00 UTC is 1780815900 s after 1970.
    const Case cases[] = {
        {"UTC", 2026, 6, 7, 7, 5, 1780815900, 0},
        {"two hours east", 2026, 6, 7, 9, 5, 1780815900, 120},
        {"seven and a half hours west, the day before", 2026, 6, 6, 23, 35, 1780815900, -450},
        {"past midnight east of the date line", 2026, 6, 7, 20, 50, 1780815900, 825},
        {"leap day", 2024, 2, 29, 1, 0, 1709168400, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::tm local{};
        // std::tm counts years from 1900 and months from 0: June 2026 goes in as 126 and 5.
        local.tm_year = c.year - 1900;
        local.tm_mon = c.month - 1;
        local.tm_mday = c.day;
        local.tm_hour = c.hour;
        local.tm_min = c.minute;
        EXPECT_EQ(utcOffsetMinutes(local, c.seconds), c.expected);
    }
    // A zeroed std::tm has day 0, which no month has.
    EXPECT_EQ(utcOffsetMinutes(std::tm{}, 1780815900), 0) << "a calendar time that could not be had";
}

} // namespace
} // namespace survey::testing
