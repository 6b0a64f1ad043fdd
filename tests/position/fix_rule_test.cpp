/*
 * Puts a table of receiver reports before refusal(), which gives either nothing, for an accepted
 * fix, or the text saying why it was refused. A second test takes a rule from the settings and
 * checks how noFixText() joins the length of the wait with the last refusal. The reports are built
 * relative to one reading of each clock, so the outcome doesn't depend on how long the test runs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "position/fix_rule.h"

namespace survey {
namespace {

using namespace std::chrono_literals;

TEST(FixRule, AcceptsOnlyRecentTwoOrThreeDimensionalFixesWithinTheError) {
    const auto now = std::chrono::steady_clock::now();
    // Arrival is kept on the steady clock and the receiver's stamp on the system clock; the two
    // can't be subtracted from each other.
    const auto gnssNow = std::chrono::system_clock::now();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        PositionReport report;
        const char* refusal; // nullptr: accepted
    };
    // `age` is how long ago gpsd delivered the report; its time stamp says nothing about that.
    const auto report = [&](int dimensions, double error, std::chrono::milliseconds age,
                            std::chrono::seconds stampOffset = 0s) {
        PositionReport r;
        r.fixDimensions = dimensions;
        r.latitude = 12.5;
        r.longitude = 80.25;
        r.horizontalErrorM = error;
        r.time = gnssNow + stampOffset;
        // An age of 5500 ms puts the arrival 5.5 s before `now`, past the rule's 5 s, and the
        // refusal rounds it to 6 s.
        r.arrival = now - age;
        return r;
    };
    // Starts from a report that would be accepted, so the one value spoiled afterwards is what
    // causes the refusal.
    PositionReport noPosition = report(3, 4, 0ms);
    noPosition.latitude = nan;
    PositionReport noTime = report(3, 4, 0ms);
    noTime.time.reset();
    // The limits are inclusive: an error of 50 m passes. An unknown error (NaN) passes as well,
    // while a negative or infinite one is refused as impossible.
    const Case cases[] = {
        {"3-D, small error", report(3, 4, 1s), nullptr},
        {"2-D, no error reported", report(2, nan, 0ms), nullptr},
        {"error exactly the limit", report(3, 50, 0ms), nullptr},
        {"time stamp an hour behind this computer's clock", report(3, 4, 0ms, -3600s), nullptr},
        {"time stamp a day ahead of this computer's clock", report(3, 4, 1s, 86400s), nullptr},
        {"no fix", report(1, nan, 0ms), "the receiver reports no fix"},
        {"mode not seen", report(0, nan, 0ms), "the receiver reports no fix"},
        {"mode 4", report(4, 4, 0ms), "the receiver reports fix mode 4, which is neither 2-D nor 3-D"},
        {"mode -1", report(-1, 4, 0ms), "the receiver reports fix mode -1, which is neither 2-D nor 3-D"},
        {"negative error", report(3, -3, 0ms),
         "the receiver reports an error estimate of -3 m, which no fix can have"},
        {"infinite error", report(3, inf, 0ms),
         "the receiver reports an error estimate of inf m, which no fix can have"},
        {"error zero", report(3, 0, 0ms), nullptr},
        {"large error", report(3, 95, 0ms),
         "the receiver's fix has a horizontal error of 95 m, more than the 50 m allowed (gnss/max_error_m)"},
        {"arrived an hour ago", report(3, 4, 3600s), "the receiver's last fix came 3600 s ago"},
        {"arrived just too long ago", report(3, 4, 5500ms), "the receiver's last fix came 6 s ago"},
        {"no position", noPosition, "the receiver's fix carries no usable position"},
        {"no time", noTime, "the receiver's fix carries no time"},
    };
    const FixRule rule; // 20 s, 50 m, 5 s
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The time is passed in, so each age is exact however slowly the loop runs.
        const auto why = refusal(c.report, rule, now);
        // The streamed text is evaluated only when the expectation fails, that is when `why` holds
        // a value, so an empty optional is not dereferenced.
        if (c.refusal == nullptr)
            EXPECT_FALSE(why.has_value()) << *why;
        else
            EXPECT_EQ(why.value_or("accepted"), c.refusal);
    }
}

TEST(FixRule, TakesTheSettingsAndSaysWhyThereWasNoFix) {
    Settings settings;
    settings.gnssWait = 2500ms;
    settings.gnssMaxErrorM = 12.5;
    const FixRule rule = fixRule(settings);
    EXPECT_EQ(rule.wait, 2500ms);
    EXPECT_EQ(rule.maxErrorM, 12.5);
    // Without a refusal the text ends after the wait; with one, a colon and the reason follow.
    EXPECT_EQ(noFixText(rule, std::nullopt), "no fix after 2.5 s");
    EXPECT_EQ(noFixText(FixRule{}, std::string("the receiver reports no fix")),
              "no fix after 20 s: the receiver reports no fix");
}

} // namespace
} // namespace survey
