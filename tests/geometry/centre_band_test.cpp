/*
 * Tests how measurements near the middle of the surface line are picked out and turned into a
 * line. The band reaches 1.2 steps to either side of the middle, with both edges left out.
 * Profiles then go through lineSeries, which must keep just the points in that band, in file
 * order, with depth as u and Res as v.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "geometry/centre_band.h"
#include "geometry/profile_data.h"
#include "profile_fixture.h"
#include "support/temp_dir.h"
#include "survey/survey_constants.h"

namespace survey {
namespace {

// The surface positions the scan writes: 1, 1 + deltaX, then 1 + k d with d = (1 + deltaX) - 1.
std::vector<double> surfacePositions() {
    const double deltaX = (7.4 - 1) / 15;
    // Adding 1 and taking it away again rounds, so d can differ from deltaX in its last bits.
    const double d = (1 + deltaX) - 1;
    std::vector<double> x{1.0, 1 + deltaX};
    for (int k = 2; k < 15; ++k)
        x.push_back(1 + k * d);
    return x;
}

TEST(CentreBand, BuiltInBoundsHoldColumnsSevenAndEight) {
    const double step = surfaceStep(static_cast<double>(surfaceLineStart), surfaceLineEnd, gridDivisions);
    const double middle = surfaceMiddle(static_cast<double>(surfaceLineStart), surfaceLineEnd);
    EXPECT_DOUBLE_EQ(step, 6.4 / 15);
    EXPECT_DOUBLE_EQ(middle, 4.2);
    // Columns 7 and 8 lie near 3.987 and 4.413, half a step from 4.2; columns 6 and 9 are one and
    // a half steps away, beyond the limit of 1.2.
    const std::vector<double> x = surfacePositions();
    for (std::size_t i = 0; i < x.size(); ++i)
        EXPECT_EQ(inCentreBand(x[i], middle, step), i == 7 || i == 8) << "column " << i;
}

TEST(CentreBand, EdgesAreOutside) {
    const double step = 0.5;
    const double middle = 4.0;
    EXPECT_FALSE(inCentreBand(middle - 1.2 * step, middle, step));
    EXPECT_FALSE(inCentreBand(middle + 1.2 * step, middle, step));
    // The neighbouring double towards the middle is already inside, so the comparison is strict
    // and has no tolerance.
    EXPECT_TRUE(inCentreBand(std::nextafter(middle + 1.2 * step, 0.0), middle, step));
    EXPECT_TRUE(inCentreBand(std::nextafter(middle - 1.2 * step, 10.0), middle, step));
}

TEST(LineSeries, FifteenRowsGiveThirtyPointsInFileOrder) {
    testing::TempDir dir;
    testing::writeText(dir.path() / "p.csv", testing::profileCsv(300, 5));
    const ProfileData data = readProfileData(dir.path() / "p.csv");
    ASSERT_EQ(data.Res.size(), 225u);
    const std::vector<Point2> line =
        lineSeries(data, surfaceMiddle(static_cast<double>(surfaceLineStart), surfaceLineEnd),
                   surfaceStep(static_cast<double>(surfaceLineStart), surfaceLineEnd, gridDivisions));
    ASSERT_EQ(line.size(), 30u);
    for (std::size_t j = 0; j < 15; ++j) {
        SCOPED_TRACE(j);
        for (std::size_t column : {7u, 8u}) {
            // Each row adds two points: row 1, column 8 is line[3] and comes from index 23 of the
            // data.
            const Point2& p = line[2 * j + column - 7];
            EXPECT_EQ(p.u, data.vertical[15 * j + column]);
            EXPECT_EQ(p.v, data.Res[15 * j + column]);
        }
    }
}

TEST(LineSeries, KeepsFileOrderWhenDepthsAreNotSorted) {
    ProfileData data;
    data.horizontal = {4.2, 1.0, 4.2, 4.2};
    data.vertical = {30, 10, 10, 20};
    data.Res = {3, 9, 1, 2};
    // The band is 4.2 plus or minus 0.48, so the point at 1.0 drops out and depths 30, 10, 20
    // remain.
    const std::vector<Point2> line = lineSeries(data, 4.2, 0.4);
    ASSERT_EQ(line.size(), 3u);
    EXPECT_EQ(line[0].u, 30);
    EXPECT_EQ(line[1].u, 10);
    EXPECT_EQ(line[2].u, 20);
    EXPECT_EQ(line[0].v, 3);
    EXPECT_EQ(line[2].v, 2);
}

} // namespace
} // namespace survey
