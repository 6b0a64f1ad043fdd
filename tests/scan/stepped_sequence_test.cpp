/*
 * Pins the positions that steppedSequence produces from a start, a stop and a step: their count is
 * the span divided by the step, rounded up, and each lies at the start plus a multiple of the step
 * realised between the first two elements. Surface positions, depths and coordinate lists are
 * compared exactly, so a change in the order of the floating-point operations can fail these tests
 * even when the result is mathematically the same.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "scan/stepped_sequence.h"

namespace survey {
namespace {

TEST(SteppedSequence, SurfacePositionsFollowTheRealisedStep) {
    const double deltaX = (7.4 - 1) / 15;
    const std::vector<double> expected{
        1.0,
        1.4266666666666667,
        1.8533333333333335,
        2.2800000000000002,
        2.706666666666667,
        3.1333333333333337,
        3.5600000000000005,
        3.9866666666666672,
        4.413333333333334,
        4.840000000000001,
        5.2666666666666675,
        5.693333333333334,
        6.120000000000001,
        6.546666666666668,
        6.9733333333333345,
    };
    const auto x = steppedSequence(1.0, 7.4, deltaX);
    EXPECT_EQ(x, expected);
    // Multiplying by the nominal step instead would end on a different last digit.
    EXPECT_NE(x.back(), 1.0 + 14 * deltaX);
}

TEST(SteppedSequence, DepthsByDepthRange) {
    struct Case {
        double depthRange;
        std::size_t count;
        double second;
        double last;
    };
    // The step is a fifteenth of the range but the span starts at 1, so small ranges give fewer
    // elements: for 2 the step is 0.1333, the span 1, and 7.5 rounds up to 8. For 300 it is 299 /
    // 20 = 14.95, hence 15; for -300 it is -301 / -20 = 15.05, hence 16.
    const Case cases[] = {
        {2, 8, 1.1333333333333333, 1.9333333333333331},
        {3, 10, 1.2, 2.8},
        {4, 12, 1.2666666666666666, 3.9333333333333327},
        {6, 13, 1.4, 5.799999999999999},
        {8, 14, 1.5333333333333332, 7.933333333333332},
        {16, 15, 2.0666666666666664, 15.93333333333333},
        {300, 15, 21.0, 281.0},
        {1e15, 15, 66666666666667.664, 933333333333334.2},
        {-300, 16, -19.0, -299.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depthRange);
        const auto y = steppedSequence(1.0, c.depthRange, c.depthRange / 15);
        ASSERT_EQ(y.size(), c.count);
        EXPECT_EQ(y[0], 1.0);
        EXPECT_EQ(y[1], c.second);
        EXPECT_EQ(y.back(), c.last);
    }
}

TEST(SteppedSequence, NoElementsWhenStopIsNotAheadOfStart) {
    EXPECT_TRUE(steppedSequence(1.0, 1.0, 1.0 / 15).empty()); // depth range 1
    EXPECT_TRUE(steppedSequence(5.0, 1.0, 0.5).empty());
    EXPECT_TRUE(steppedSequence(1.0, 5.0, -0.5).empty());
    // A step longer than the span still yields the start: 0.5 / 1 rounds up to 1.
    EXPECT_EQ(steppedSequence(1.0, 1.5, 1.0), std::vector<double>{1.0});
}

TEST(SteppedSequence, CoordinateListsOfFifteenAndSixteenEntries) {
    struct Case {
        double site;
        std::size_t count;
        double second;
        double last;
    };
    const Case cases[] = {
        {12.918249, 15, 12.051582333333332, 13.78491566666666},
        {80.194524, 15, 79.32785733333334, 81.06119066666676},
        // The span comes out a hair above 2, and the count a hair above 15.
        {15.528179, 16, 14.661512333333333, 16.528178999999994},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.site);
        const double low = c.site - 1;
        const double high = c.site + 1;
        const auto list = steppedSequence(low, high, (high - low) / 15);
        ASSERT_EQ(list.size(), c.count);
        EXPECT_EQ(list[0], low);
        EXPECT_EQ(list[1], c.second);
        EXPECT_EQ(list.back(), c.last);
        // Holds for the sixteenth entry too: rounding lets it in just below the upper end, not on
        // it.
        EXPECT_LT(list.back(), high);
    }
}

TEST(SteppedSequence, ZeroStepOrCountThatIsNotANumberFails) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double start;
        double stop;
        double step;
    };
    const Case cases[] = {
        {1.0, 0.0, 0.0},     // depth range 0
        {1e300, 1e300, 0.0}, // a site so large that +-1 changes nothing
        {inf, inf, nan},     // infinite site: span and step are not numbers
        {nan, nan, nan},     //
        {1.0, inf, 1.0},     // infinite count
        {1.0, 2.0, 1e-300},  // finite count far beyond any list
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.start << " " << c.stop << " " << c.step);
        // The table accepts any exception type, as an oversized count may fail in the allocation
        // rather than in an argument check; the two lines after the loop pin the type for a zero
        // and a NaN step.
        EXPECT_ANY_THROW(steppedSequence(c.start, c.stop, c.step));
    }
    EXPECT_THROW(steppedSequence(1.0, 0.0, 0.0), std::invalid_argument);
    EXPECT_THROW(steppedSequence(nan, nan, nan), std::invalid_argument);
}

} // namespace
} // namespace survey
