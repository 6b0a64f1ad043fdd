/*
 * Tests the number side of the contour plot: levels spaced evenly in the logarithm, their labels,
 * and the colours of the bands between them. Levels feed both clabels and bandColours, and
 * LogNormalisation maps a value to the 0 to 1 position that colourAt turns into a colour. Rounding
 * in the last bits of a level matters here, because labels are cut off and not rounded.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "geometry/colour_map.h"
#include "geometry/contour_levels.h"

namespace survey {
namespace {

TEST(ContourLevels, LabelsTruncateTheLevels) {
    struct Case {
        double smallest;
        double largest;
        std::vector<std::string> labels;
    };
    // From 1 to 1000 the second level is about 1.87, so "1" appears twice; labels need not be
    // distinct.
    const Case cases[] = {
        {1, 1000, {"1", "1", "3", "6", "12", "23", "43", "81", "151", "284", "533", "1000"}},
        // 10^log10(998) is the double just below 998.
        {200, 998, {"200", "231", "267", "310", "358", "415", "480", "556", "643", "745", "862", "997"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.largest);
        const std::vector<double> levels = contourLevels(c.smallest, c.largest, 12);
        EXPECT_EQ(clabels(levels), c.labels);
    }
}

TEST(ContourLevels, EvenlySpacedInLogarithmWithBothEnds) {
    const std::vector<double> levels = contourLevels(1, 1000, 12);
    ASSERT_EQ(levels.size(), 12u);
    // For this range both ends must be exact, since a last level just under 1000 would be labelled
    // "999".
    EXPECT_EQ(levels.front(), 1.0);
    EXPECT_EQ(levels.back(), 1000.0);
    for (std::size_t k = 1; k + 1 < levels.size(); ++k)
        EXPECT_NEAR(levels[k], std::pow(10.0, 3.0 * static_cast<double>(k) / 11), 1e-12 * levels[k]) << k;
    // The level is about 151.99, which is why its label reads 151 and not 152.
    EXPECT_LT(levels[8], 152.0);
    EXPECT_LT(contourLevels(200, 998, 12).back(), 998.0);
}

TEST(ColourMaps, RampsAndTheirEnds) {
    struct Case {
        const char* map;
        double f;
        Rgb expected;
    };
    // Spring is (1, f, 1 - f) and autumn (1, f, 0). Positions outside 0 to 1 take the colour of
    // the nearer end.
    const Case cases[] = {
        {"spring", 0, {1, 0, 1}},    {"spring", 1, {1, 1, 0}},   {"spring", 0.25, {1, 0.25, 0.75}},
        {"autumn", 0, {1, 0, 0}},    {"autumn", 1, {1, 1, 0}},   {"autumn", 0.25, {1, 0.25, 0}},
        {"spring", -0.5, {1, 0, 1}}, {"autumn", 1.5, {1, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.map) + " " + std::to_string(c.f));
        const Rgb colour = colourAt(c.map, c.f);
        EXPECT_DOUBLE_EQ(colour.red, c.expected.red);
        EXPECT_DOUBLE_EQ(colour.green, c.expected.green);
        EXPECT_DOUBLE_EQ(colour.blue, c.expected.blue);
    }
    EXPECT_THROW(colourAt("jet", 0.5), std::invalid_argument);
}

TEST(ColourMaps, BandsSitAtTheirLogarithmicMiddles) {
    for (const auto& [smallest, largest] :
         {std::pair{1.0, 1000.0}, std::pair{68.0, 990.0}, std::pair{3.0, 4.0}}) {
        SCOPED_TRACE(largest);
        const std::vector<double> levels = contourLevels(smallest, largest, 12);
        const std::vector<Rgb> colours = bandColours(levels, LogNormalisation(smallest, largest), "spring");
        ASSERT_EQ(colours.size(), 11u);
        for (std::size_t k = 0; k < colours.size(); ++k) {
            // Twelve levels bound 11 bands of equal logarithmic width. Band k runs from k/11 to (k
            // + 1)/11, so its middle is (2k + 1)/22 whatever the range; band 5 sits at 0.5. Green
            // in spring equals that position.
            EXPECT_NEAR(colours[k].green, (2.0 * static_cast<double>(k) + 1) / 22, 1e-12) << k;
            EXPECT_NEAR(colours[k].blue, 1 - (2.0 * static_cast<double>(k) + 1) / 22, 1e-12) << k;
        }
    }
}

TEST(ColourMaps, LogNormalisationNeedsTwoDistinctPositiveValues) {
    const LogNormalisation norm(10, 1000);
    EXPECT_DOUBLE_EQ(norm(10), 0);
    EXPECT_DOUBLE_EQ(norm(100), 0.5);
    EXPECT_DOUBLE_EQ(norm(1000), 1);
    // Zero and negative bounds have no real logarithm, and equal bounds would leave a range of
    // zero to divide by.
    EXPECT_THROW(LogNormalisation(0, 10), std::invalid_argument);
    EXPECT_THROW(LogNormalisation(-5, 10), std::invalid_argument);
    EXPECT_THROW(LogNormalisation(7, 7), std::invalid_argument);
    // Comparisons with NaN are false, so a check that merely looks for smallest <= 0 would let it
    // through.
    EXPECT_THROW(LogNormalisation(std::nan(""), 7), std::invalid_argument);
}

} // namespace
} // namespace survey
