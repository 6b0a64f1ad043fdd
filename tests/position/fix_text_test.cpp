/*
 * Checks the texts made from a fix and the reading of gpsd addresses, mostly as tables of input
 * and expected text. Coordinates make a round trip: coordinateText() writes them,
 * parseDecimalReal() reads them, and the result must equal roundedCoordinate(). fixReport() is
 * checked last among the fix texts because it combines the summary, the time and the clock
 * difference tested before it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/number_parsing.h"
#include "position/gpsd_address.h"
#include "position/position_source.h"
#include "position/site_fix.h"

namespace survey {
namespace {

TEST(FixText, CoordinatesReadBackThroughTheIntakeRule) {
    struct Case {
        double degrees;
        const char* text;
    };
    // Values are rounded to seven decimals and written in short form, with \".0\" kept on whole
    // numbers. Rounding can reach the end of the range: -179.99999996 becomes -180.0.
    const Case cases[] = {
        {12.918249, "12.918249"},
        {80.194524, "80.194524"},
        {-33.856784333, "-33.8567843"}, // gpsd's nine decimals, rounded to about 1 cm
        {151.215296666, "151.2152967"},
        {13.0, "13.0"},
        {-0.00000004, "0.0"}, // no "-0.0" just south of the equator
        {0.00005, "5e-05"},
        {-179.99999996, "-180.0"},
        {89.99999999, "90.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.degrees);
        const std::string text = coordinateText(c.degrees);
        EXPECT_EQ(text, c.text);
        const auto parsed = parseDecimalReal(text);
        ASSERT_TRUE(parsed.has_value());
        // Compared without a tolerance: the text must give back the very same double, or an entry
        // filled from a fix would differ from the fix.
        EXPECT_EQ(*parsed, roundedCoordinate(c.degrees)) << "the entry would not give the fix's value";
        // Half a unit of the seventh decimal is the most that rounding may move a value;
        // -33.856784333 moves by about 0.33e-7.
        EXPECT_LE(std::abs(*parsed - c.degrees), 0.5e-7);
    }
}

TEST(FixText, SummaryNamesWhatTheReceiverReported) {
    SiteFix fix;
    fix.latitude = 12.918249;
    fix.longitude = 80.194524;
    fix.mode = FixMode::ThreeD;
    fix.horizontalErrorM = 3.8;
    fix.satellites = 9;
    EXPECT_EQ(fixSummary(fix), "12.918249, 80.194524 \u00b14 m, 9 satellites, 3-D");
    // An error of 3.8 m is told in whole metres, but 0.44 m keeps one decimal, as it would
    // otherwise read as 0 m.
    fix.horizontalErrorM = 0.44;
    EXPECT_EQ(fixSummary(fix), "12.918249, 80.194524 \u00b10.4 m, 9 satellites, 3-D");
    // Values the receiver didn't report drop out of the summary together with their commas and
    // units.
    fix.horizontalErrorM.reset();
    fix.satellites.reset();
    fix.mode = FixMode::TwoD;
    EXPECT_EQ(fixSummary(fix), "12.918249, 80.194524, 2-D");

    fix.time = std::chrono::system_clock::time_point(std::chrono::milliseconds(1797408158250));
    // The count is in milliseconds since the Unix epoch; its last three digits, 250, come back as
    // the fraction of the second.
    EXPECT_EQ(fixTimeText(fix.time), "2026-12-16T08:02:38.250Z");
    EXPECT_EQ(secondsText(std::chrono::milliseconds(20000)), "20");
    EXPECT_EQ(secondsText(std::chrono::milliseconds(2500)), "2.5");
}

TEST(FixText, TheClockDifferenceIsToldBeyondAMinute) {
    using std::chrono::milliseconds;
    using namespace std::chrono_literals;
    struct Case {
        milliseconds clockAhead;
        const char* text; // nullptr: nothing is said
    };
    // A positive value means this computer is ahead. Exactly 60 s is still silent in both
    // directions. Beyond that the difference is rounded to whole minutes before it is split into
    // hours: 3598 s is 59 min 58 s and becomes 1 h 0 min, and 1 h 29 min 40 s becomes 1 h 30 min.
    // Hours are not turned into days.
    const Case cases[] = {
        {0ms, nullptr},
        {60s, nullptr},
        {-60s, nullptr},
        {61s, "this computer's clock is 1 min ahead of GNSS time"},
        {-3600s, "this computer's clock is 1 h 0 min behind GNSS time"},
        {-3598s, "this computer's clock is 1 h 0 min behind GNSS time"},
        {3600s + 29min + 40s, "this computer's clock is 1 h 30 min ahead of GNSS time"},
        {-(50h + 5min), "this computer's clock is 50 h 5 min behind GNSS time"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clockAhead.count());
        const auto text = clockDifferenceText(c.clockAhead);
        if (!c.text)
            EXPECT_FALSE(text.has_value()) << *text;
        else
            EXPECT_EQ(text.value_or("nothing"), c.text);
    }
    SiteFix fix;
    fix.latitude = 12.918249;
    fix.longitude = 80.194524;
    fix.time = std::chrono::system_clock::time_point(std::chrono::milliseconds(1797408158250));
    fix.clockAhead = -3600s;
    // The mode was not set above, so 2-D is what a new SiteFix starts with.
    EXPECT_EQ(fixReport(fix),
              "12.918249, 80.194524, 2-D at 2026-12-16T08:02:38.250Z; this computer's clock is 1 h 0 min "
              "behind GNSS time");
    // Two seconds is within the silent minute, so the semicolon goes along with the clause.
    fix.clockAhead = 2s;
    EXPECT_EQ(fixReport(fix), "12.918249, 80.194524, 2-D at 2026-12-16T08:02:38.250Z");
}

TEST(GpsdAddress, HostAndPort) {
    struct Case {
        const char* text;
        const char* host;
        const char* port;
        const char* shown;
    };
    // Port 2947 is filled in when none is given. Brackets mark an IPv6 host: they are stripped
    // from `host` and put back by text(), where they keep the address apart from the port.
    const Case cases[] = {
        {"localhost", "localhost", "2947", "localhost:2947"},
        {"gnss.local:2948", "gnss.local", "2948", "gnss.local:2948"},
        {"[::1]:3000", "::1", "3000", "[::1]:3000"},
        {"[::1]", "::1", "2947", "[::1]:2947"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const GpsdAddress address = parseGpsdAddress(c.text);
        EXPECT_EQ(address.host, c.host);
        EXPECT_EQ(address.port, c.port);
        EXPECT_EQ(address.text(), c.shown);
    }
    // An IPv6 address without brackets is refused, since its last group could be taken for a port.
    for (const char* bad : {"", "host:0", "two words", "fe80::1"}) {
        SCOPED_TRACE(bad);
        try {
            parseGpsdAddress(bad);
            FAIL() << "accepted";
        } catch (const PositionError& error) {
            // The message has to name the setting, so that the user knows which entry to correct.
            EXPECT_NE(std::string(error.what()).find("gnss/gpsd"), std::string::npos) << error.what();
        }
    }
}

} // namespace
} // namespace survey
