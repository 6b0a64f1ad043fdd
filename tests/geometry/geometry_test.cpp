/*
 * Follows profile points through the steps of a filled contour plot: triangulation, masking of
 * flat triangles at the border, cutting into bands between levels, and projection to the screen.
 * The checks lean on geometric facts, such as two triangles per grid cell or parts that add up to
 * a known area, rather than on a particular order of triangles from the triangulation. Full grids
 * are written as CSV and read back, while small hand-made meshes serve where single triangles
 * matter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <numeric>
#include <stdexcept>
#include <vector>

#include "geometry/contour_bands.h"
#include "geometry/contour_levels.h"
#include "geometry/flat_triangle_mask.h"
#include "geometry/profile_data.h"
#include "geometry/triangulation.h"
#include "geometry/view_projection.h"
#include "profile_fixture.h"
#include "support/temp_dir.h"

namespace survey {
namespace {

// The sum keeps the sign of each triangle, so a clockwise one lowers the total instead of going
// unnoticed.
double meshArea(const Triangulation& mesh) {
    double area = 0;
    for (const auto& t : mesh.triangles)
        area += doubleSignedArea(mesh.points[static_cast<std::size_t>(t[0])],
                                 mesh.points[static_cast<std::size_t>(t[1])],
                                 mesh.points[static_cast<std::size_t>(t[2])]) /
                2;
    return area;
}

ProfileData surveyGrid() {
    testing::TempDir dir;
    testing::writeText(dir.path() / "p.csv", testing::profileCsv(300, 3));
    return readProfileData(dir.path() / "p.csv");
}

TEST(Delaunay, SurveyGridIsCoveredByCounterClockwiseTriangles) {
    const ProfileData grid = surveyGrid();
    struct Case {
        const char* name;
        // The series are held by reference, so grid has to outlive the cases.
        const std::vector<double>& u;
        const std::vector<double>& v;
    };
    for (const Case& c :
         {Case{"section", grid.horizontal, grid.vertical}, Case{"lat-long", grid.Latitude, grid.Longitude}}) {
        SCOPED_TRACE(c.name);
        const Triangulation mesh = delaunay(c.u, c.v);
        // Fifteen by fifteen points make 14 by 14 cells of two triangles each, 392 in all.
        ASSERT_EQ(mesh.triangles.size(), 2u * 14 * 14);
        const auto [uLow, uHigh] = std::minmax_element(c.u.begin(), c.u.end());
        const auto [vLow, vHigh] = std::minmax_element(c.v.begin(), c.v.end());
        EXPECT_NEAR(meshArea(mesh), (*uHigh - *uLow) * (*vHigh - *vLow),
                    1e-9 * (*uHigh - *uLow) * (*vHigh - *vLow));
        // In the total, a clockwise triangle could be balanced by an overlap elsewhere, so each
        // one must have a positive area by itself.
        for (const auto& t : mesh.triangles)
            EXPECT_GT(doubleSignedArea(mesh.points[static_cast<std::size_t>(t[0])],
                                       mesh.points[static_cast<std::size_t>(t[1])],
                                       mesh.points[static_cast<std::size_t>(t[2])]),
                      0);
    }
}

// The depth axis spans up to the whole 64-bit range while the surface line spans 6.4 m; the section must
// still be the whole grid, two triangles per cell, none of them flat.
TEST(Delaunay, SectionOfEveryDepthRangeIsTheWholeGrid) {
    const std::int64_t depthRanges[] = {2,
                                        16,
                                        300,
                                        10'000'000,
                                        82'500'000,
                                        100'000'000,
                                        2'147'483'647,
                                        1'000'000'000'000'000,
                                        9'223'372'036'854'775'807};
    for (const std::int64_t depthRange : depthRanges) {
        SCOPED_TRACE(depthRange);
        testing::TempDir dir;
        testing::writeText(dir.path() / "p.csv", testing::profileCsv(depthRange, 3));
        const ProfileData grid = readProfileData(dir.path() / "p.csv");
        const Triangulation mesh = delaunay(grid.horizontal, grid.vertical);
        EXPECT_EQ(mesh.triangles.size(), 2u * 14 * 14);
        // The first and last points are opposite corners of the grid, so their differences give
        // its sides.
        const double width = grid.horizontal.back() - grid.horizontal.front();
        const double height = grid.vertical.back() - grid.vertical.front();
        // The area grows with the depth range by many orders of magnitude, so it is compared as a
        // ratio; no fixed tolerance would fit every case.
        EXPECT_NEAR(meshArea(mesh) / (width * height), 1.0, 1e-9);
        // Flatness has to be judged after rescaling the axes. In raw coordinates the cells of the
        // deep grids are needles, about 0.43 wide and enormously tall, and would fall under the
        // limit of 0.1.
        const std::vector<bool> mask = flatTriangleMask(mesh, 0.1);
        EXPECT_EQ(std::count(mask.begin(), mask.end(), true), 0);
    }
}

TEST(Delaunay, RefusesTooFewOrCollinearPoints) {
    struct Case {
        const char* name;
        std::vector<double> u;
        std::vector<double> v;
    };
    // Without three distinct points that span an area there is no triangle to build. The equal
    // pair leaves just two distinct points, and "one depth" is a line parallel to an axis.
    const Case cases[] = {
        {"no points", {}, {}},
        {"two points", {0, 1}, {0, 1}},
        {"three points, two of them equal", {0, 1, 1}, {0, 1, 1}},
        {"on a line", {0, 1, 2, 3}, {0, 2, 4, 6}},
        {"one depth", {1, 2, 3, 4}, {5, 5, 5, 5}},
        {"different lengths", {0, 1, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(delaunay(c.u, c.v), std::invalid_argument);
    }
}

TEST(Delaunay, SmallStepsFarFromTheOrigin) {
    std::vector<double> u;
    std::vector<double> v;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            u.push_back(1e6 + i * 1e-4);
            v.push_back(-2e6 + j * 1e-4);
        }
    // Products of the raw coordinates would be near 2e12, where doubles lie about 2.4e-4 apart,
    // far more than a cell's area of 1e-8. Orientation therefore has to come from coordinate
    // differences.
    const Triangulation mesh = delaunay(u, v);
    EXPECT_EQ(mesh.triangles.size(), 18u);
    // The sides are three steps long, so the area is 3e-4 squared. The tolerance leaves room for
    // the rounding of the steps themselves, since doubles near 2e6 are about 2.3e-10 apart.
    EXPECT_NEAR(meshArea(mesh), 9e-8, 1e-12);
}

// A hand-made mesh over [0, 4] x [0, 2]: T0 = (A, B, C) on the bottom border, T1 = (A, C, D) and
// T2 = (C, B, D) behind it, and three well-shaped triangles above that reach the other borders.
Triangulation layeredMesh(double cHeight, double dHeight) {
    Triangulation mesh;
    mesh.points = {{0, 0}, {4, 0}, {2, cHeight}, {2, dHeight}, {0, 2}, {4, 2}};
    // The corners run counter-clockwise as long as 0 < cHeight < dHeight < 2; equal heights would
    // make T1 and T2 collapse to lines.
    mesh.triangles = {{0, 1, 2}, {0, 2, 3}, {2, 1, 3}, {0, 3, 4}, {3, 5, 4}, {3, 1, 5}};
    return mesh;
}

TEST(FlatTriangleMask, PeelsFromTheBorderInward) {
    struct Case {
        const char* name;
        double cHeight;
        double dHeight;
        std::vector<bool> masked;
    };
    const Case cases[] = {
        // T0 is flat and on the border; once it is gone T1 and T2 are on the border and flat too.
        {"flat layers under a flat border", 0.1, 0.15, {true, true, true, false, false, false}},
        // T1 and T2 are just as flat, but the well-shaped T0 shields them from the border.
        {"flat triangles inside", 0.9, 0.95, {false, false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Triangulation mesh = layeredMesh(c.cHeight, c.dHeight);
        const auto ratios = rescaledCircleRatios(mesh);
        // T1 and T2 are under the limit in both cases, so the different masks come from their
        // position behind T0 and not from their shape.
        EXPECT_LT(ratios[1], 0.1);
        EXPECT_LT(ratios[2], 0.1);
        const std::vector<bool> mask = flatTriangleMask(mesh, 0.1);
        EXPECT_EQ(mask, c.masked);
        const Triangulation kept = applyMask(mesh, mask);
        EXPECT_EQ(kept.triangles.size(),
                  static_cast<std::size_t>(std::count(mask.begin(), mask.end(), false)));
    }
}

TEST(FlatTriangleMask, SurveyGridLosesNothing) {
    const ProfileData grid = surveyGrid();
    const Triangulation mesh = delaunay(grid.horizontal, grid.vertical);
    const auto ratios = rescaledCircleRatios(mesh);
    // Once rescaled, a grid cell is close to a square, and its halves are right isosceles
    // triangles with a ratio of sqrt(2) - 1, about 0.414. That is well above the mask limit of
    // 0.1.
    EXPECT_NEAR(*std::min_element(ratios.begin(), ratios.end()), 0.41, 0.01);
    const std::vector<bool> mask = flatTriangleMask(mesh, 0.1);
    EXPECT_EQ(std::count(mask.begin(), mask.end(), true), 0);
}

// The ratio is the inscribed circle's radius over the circumscribed one's. It peaks at 0.5 for an
// equilateral triangle; with two legs of 1 it is about 0.293 / 0.707 = 0.414.
TEST(CircleRatio, KnownShapes) {
    EXPECT_DOUBLE_EQ(circleRatio({0, 0}, {1, 0}, {0.5, std::sqrt(3.0) / 2}), 0.5);
    EXPECT_NEAR(circleRatio({0, 0}, {1, 0}, {0, 1}), std::sqrt(2.0) - 1, 1e-15);
    // Points on a line and repeated points must give exactly 0; a NaN from dividing zero by zero
    // would fail the comparison.
    EXPECT_EQ(circleRatio({0, 0}, {1, 1}, {2, 2}), 0);
    EXPECT_EQ(circleRatio({0, 0}, {0, 0}, {2, 2}), 0);
}

// An empty band gives an area of 0, so the result keeps one entry per band and can be indexed like
// the bands.
std::vector<double> bandAreas(const std::vector<std::vector<Polygon>>& bands) {
    std::vector<double> areas;
    for (const auto& band : bands) {
        double area = 0;
        for (const Polygon& p : band)
            area += polygonArea(p);
        areas.push_back(area);
    }
    return areas;
}

TEST(FilledBands, BandAreasOfATriangleAddUpToItsArea) {
    Triangulation mesh{{{0, 0}, {3, 0}, {1, 2}}, {{0, 1, 2}}};
    const std::vector<double> levels = contourLevels(1, 1000, 12);
    // All corner values lie within the levels, so no part may stay unfilled. The sets include an
    // edge of equal values, and 40 to 42, which fits inside the single band from about 23.1 to
    // 43.3.
    for (const std::vector<double>& values :
         {std::vector<double>{1, 31.6, 1000}, std::vector<double>{1000, 1, 500},
          std::vector<double>{2, 2, 900}, std::vector<double>{40, 41, 42}}) {
        SCOPED_TRACE(values[0] + values[1] + values[2]);
        const std::vector<double> areas = bandAreas(filledBands(mesh, values, levels));
        // The triangle has base 3 and height 2, hence an area of 3.
        EXPECT_NEAR(std::accumulate(areas.begin(), areas.end(), 0.0), 3.0, 1e-12);
    }
    // With values from 1 to 1000 every band shows.
    const auto spread = bandAreas(filledBands(mesh, std::vector<double>{1, 31.6, 1000}, levels));
    EXPECT_TRUE(std::all_of(spread.begin(), spread.end(), [](double a) { return a > 0; }));
}

TEST(FilledBands, BandMembershipAndValuesOutsideTheLevels) {
    const Triangulation mesh{{{0, 0}, {1, 0}, {0, 1}}, {{0, 1, 2}}};
    const std::vector<double> levels{1, 2, 3};
    struct Case {
        const char* name;
        std::vector<double> values;
        std::vector<double> areas;
    };
    // A flat triangle on a level shared by two bands goes to the lower one; level 1 has no band
    // below, so it counts with the first. In the last case the value falls from 5 to 1 along the
    // legs, reaching 3 at half their length and 2 at three quarters. Above 2 lies 0.5 * 0.75 *
    // 0.75 = 0.28125; less the unfilled 0.125 above 3, that leaves 0.15625 for the upper band.
    const Case cases[] = {
        {"flat on the lowest level", {1, 1, 1}, {0.5, 0}},
        {"flat on a middle level: the band below", {2, 2, 2}, {0.5, 0}},
        {"flat on the top level", {3, 3, 3}, {0, 0.5}},
        {"flat below the lowest level", {0.5, 0.5, 0.5}, {0, 0}},
        {"flat above the top level", {3.5, 3.5, 3.5}, {0, 0}},
        // The corner beyond the levels stays unfilled: below 1 (or above 3) lies a corner triangle at half
        // scale, an eighth of the unit square.
        {"one corner below", {0, 2, 2}, {0.375, 0}},
        {"one corner above", {5, 1, 1}, {0.21875, 0.15625}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> areas = bandAreas(filledBands(mesh, c.values, levels));
        ASSERT_EQ(areas.size(), 2u);
        EXPECT_NEAR(areas[0], c.areas[0], 1e-12);
        EXPECT_NEAR(areas[1], c.areas[1], 1e-12);
    }
    // The mesh has three points, and each needs its own value.
    EXPECT_THROW(filledBands(mesh, std::vector<double>{1, 2}, levels), std::invalid_argument);
}

TEST(ViewProjection, ElevationThirtyAzimuthMinusFortyFive) {
    // The direction to the viewer is (cos 30 cos -45, cos 30 sin -45, sin 30), about (0.612,
    // -0.612, 0.5). Nearness grows along it, which is where the 0.5 per unit of height comes from.
    const ViewProjection view(30, -45);
    // Seen from above, rising height means nearer, so layers painted by rising height go back to front.
    EXPECT_NEAR(view.nearness({0, 0, 1}) - view.nearness({0, 0, 0}), 0.5, 1e-12);
    // The viewer stands on the side of large x and small y.
    EXPECT_GT(view.nearness({0.5, -0.5, 0}), view.nearness({-0.5, 0.5, 0}));
    EXPECT_NEAR(view.eye().x, std::sqrt(3.0) / 2 * std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(view.eye().y, -std::sqrt(3.0) / 2 * std::sqrt(0.5), 1e-12);
    // The third axis points straight up on screen; the first and second run to the right, down and up.
    const auto up = view.screen({0, 0, 1});
    EXPECT_NEAR(up[0], 0, 1e-12);
    // The tilt of 30 degrees shortens the height axis on screen to cos 30, about 0.866.
    EXPECT_NEAR(up[1], std::sqrt(3.0) / 2, 1e-12);
    const auto x = view.screen({1, 0, 0});
    const auto y = view.screen({0, 1, 0});
    EXPECT_GT(x[0], 0);
    EXPECT_LT(x[1], 0);
    EXPECT_GT(y[0], 0);
    EXPECT_GT(y[1], 0);
}

} // namespace
} // namespace survey
