/*
 * Tests the synthesis of a profile data file and the depth step that supplies its depth range and
 * source depths. Random numbers come from a scripted generator that records each requested range,
 * so the tests can tell from the draws alone how a depth row was treated. SynthesisTest runs
 * synthesiseProfile() into a temporary folder and reads back the file, the console text and the
 * recorded ranges. DepthStepTest runs the depth step on a prepared state and checks its draws,
 * their order and what remains after a failure.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "scan/profile_file.h"
#include "scan/profile_synthesis.h"
#include "scan_test_fixture.h"
#include "survey/intake.h"

namespace survey {
namespace {

using Range = std::pair<std::int64_t, std::int64_t>;

/// Hands out scripted values first, then values that differ from one draw to the next; records every range.
class ScriptedRandomInts final : public RandomInts {
public:
    std::deque<std::int64_t> script;
    std::vector<Range> ranges;

    // The range is recorded even when the value comes from the script, and a scripted value is
    // returned without being checked against the range.
    std::int64_t draw(std::int64_t low, std::int64_t high) override {
        ranges.emplace_back(low, high);
        if (!script.empty()) {
            const std::int64_t value = script.front();
            script.pop_front();
            return value;
        }
        // Derived from the number of draws so far: with [200, 500] the first gives 200 + 37 % 301
        // = 237 and the second 274. Clearing `ranges` therefore restarts the sequence as well.
        return low + static_cast<std::int64_t>(ranges.size() * 37) % (high - low + 1);
    }
};

// Coordinates stay text so that tests can compare the exact digits written; only the drawn value
// is needed as a number.
struct Row {
    std::string horizontal, vertical;
    std::int64_t res = 0;
    std::string latitude, longitude;
};

// Text that ends in the separator yields a last empty part, so "a\r\n" gives "a" and "". The
// callers use this to check that the last line is terminated. Text without any separator comes
// back as one part.
std::vector<std::string> split(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (auto at = text.find(separator); at != std::string::npos; at = text.find(separator, from)) {
        parts.push_back(text.substr(from, at - from));
        from = at + separator.size();
    }
    parts.push_back(text.substr(from));
    return parts;
}

/// As much of `text` as `expected` is long, for comparisons of a line's start.
std::string prefix(const std::string& text, const std::string& expected) {
    return text.substr(0, expected.size());
}

/// A profile data file with its header, synthesised from the survey record's fixed values.
class SynthesisTest : public ::testing::Test {
protected:
    void synthesise(std::int64_t depthRange, double firstSource, double secondSource,
                    double latitude = 12.918249, double longitude = 80.194524) {
        CsvRowWriter writer = openProfileFile(file());
        ProfileGrid grid;
        grid.depthRange = depthRange;
        // The third source is fixed at 95 percent of the depth range, within the 90 to 98 percent
        // that the depth step draws from.
        grid.sources = {firstSource, secondSource, depthRange * 0.95};
        grid.latitude = latitude;
        grid.longitude = longitude;
        try {
            // The writer has to be closed however the synthesis ends. On failure that is checked
            // before the exception goes on to the test that expects it.
            synthesiseProfile(grid, ValueRange{}, writer, random_, console_);
        } catch (...) {
            EXPECT_FALSE(writer.isOpen());
            throw;
        }
        EXPECT_FALSE(writer.isOpen());
    }
    /// The first and second source depths as the depth step derives them from its draws.
    void synthesiseWithDraws(std::int64_t depthRange, std::int64_t k1, std::int64_t k2) {
        // The division comes before the product, as in the depth step. This affects the last
        // digits: 300 * (57 / 100.0) is 170.99999999999997, not 171.
        synthesise(depthRange, depthRange * (k1 / 100.0), depthRange * (k2 / 100.0));
    }

    std::filesystem::path file() const { return dir_.path() / "Acme.csv"; }
    std::string fileText() const { return testing::readFile(file()); }
    std::vector<Row> rows() const {
        auto lines = split(fileText(), "\r\n");
        EXPECT_EQ(lines.front(), "horizontal,vertical,Res,Latitude,Longitude");
        EXPECT_EQ(lines.back(), "");
        std::vector<Row> result;
        // Skips the header at the front and the empty part after the last line break.
        for (std::size_t n = 1; n + 1 < lines.size(); ++n) {
            const auto f = split(lines[n], ",");
            EXPECT_EQ(f.size(), 5u) << lines[n];
            // A line with the wrong number of fields has already failed the test above; leaving it
            // out avoids reading fields that do not exist.
            if (f.size() == 5)
                result.push_back({f[0], f[1], std::stoll(f[2]), f[3], f[4]});
        }
        return result;
    }
    std::vector<std::string> consoleLines() const {
        auto lines = split(console_.str(), "\n");
        EXPECT_EQ(lines.back(), "");
        lines.pop_back();
        return lines;
    }

    /// One letter per depth row read off the draws: B band (two draws from [1, 200] for the middle
    /// columns), S shallow (fifteen from [200, 500]), D deep (fifteen from [300, 1000]).
    std::string rowClassesFromDraws() const {
        const auto& r = random_.ranges;
        std::string classes;
        std::size_t at = 0;
        while (at < r.size()) {
            const Range first = r[at];
            // The first draw of a row tells how many belong to it. Two band rows in a row give
            // four equal ranges, which are read as two times two.
            const std::size_t cells = first == Range{1, 200} ? 2 : 15;
            for (std::size_t n = at; n < at + cells; ++n)
                if (n >= r.size() || r[n] != first)
                    return classes + "?";
            classes += first == Range{1, 200} ? 'B' : first == Range{200, 500} ? 'S' : 'D';
            at += cells;
        }
        return classes;
    }

    testing::TempDir dir_;
    ScriptedRandomInts random_;
    std::ostringstream console_;
};

// The depth rows, counted from 0, that form a band when the source's percentage lies between kFrom
// and kTo, both included.
struct BandSpan {
    std::int64_t kFrom, kTo;
    std::vector<std::size_t> rows;
};

std::vector<std::size_t> bandRows(const std::vector<BandSpan>& spans, std::int64_t k) {
    for (const auto& span : spans)
        if (span.kFrom <= k && k <= span.kTo)
            return span.rows;
    // A gap in the table fails the test by name; an empty row list alone would look like a profile
    // without a band.
    ADD_FAILURE() << "no band entry for k = " << k;
    return {};
}

// Tries every pair of percentages the depth step can draw, 16 times 11 for each of the five depth
// ranges, and compares the row classes with the tables. At depth range 300 the rows lie 20 apart:
// k1 = 50 puts the source at 150 and selects row 8, at 161, while k1 = 51 puts it at 153 and adds
// row 9, at 181.
TEST_F(SynthesisTest, BandsFallOnTheRowsTheDrawsSelect) {
    struct Case {
        std::int64_t depthRange;
        std::size_t depthRows;
        std::size_t shallowRows;
        std::vector<BandSpan> band1;
        std::vector<BandSpan> band2;
    };
    const std::vector<Case> cases{
        {10,
         14,
         2,
         {{45, 46, {6}}, {47, 49, {6, 7}}, {50, 53, {7}}, {54, 56, {7, 8}}, {57, 59, {8}}, {60, 60, {8, 9}}},
         {{70, 73, {10}}, {74, 76, {10, 11}}, {77, 79, {11}}, {80, 80, {11, 12}}}},
        {50,
         15,
         3,
         {{45, 45, {7}}, {46, 48, {7, 8}}, {49, 52, {8}}, {53, 55, {8, 9}}, {56, 58, {9}}, {59, 60, {9, 10}}},
         {{70, 72, {11}}, {73, 75, {11, 12}}, {76, 78, {12}}, {79, 80, {12, 13}}}},
        {100,
         15,
         3,
         {{45, 47, {7, 8}}, {48, 51, {8}}, {52, 54, {8, 9}}, {55, 57, {9}}, {58, 60, {9, 10}}},
         {{70, 71, {11}}, {72, 74, {11, 12}}, {75, 77, {12}}, {78, 80, {12, 13}}}},
        {300,
         15,
         3,
         {{45, 46, {7, 8}}, {47, 50, {8}}, {51, 53, {8, 9}}, {54, 57, {9}}, {58, 60, {9, 10}}},
         {{70, 70, {11}}, {71, 73, {11, 12}}, {74, 77, {12}}, {78, 80, {12, 13}}}},
        {1000,
         15,
         3,
         {{45, 46, {7, 8}}, {47, 50, {8}}, {51, 53, {8, 9}}, {54, 56, {9}}, {57, 60, {9, 10}}},
         {{70, 70, {11}}, {71, 73, {11, 12}}, {74, 76, {12}}, {77, 80, {12, 13}}}},
    };
    for (const auto& c : cases) {
        for (std::int64_t k1 = 45; k1 <= 60; ++k1) {
            for (std::int64_t k2 = 70; k2 <= 80; ++k2) {
                SCOPED_TRACE(::testing::Message()
                             << "depth range " << c.depthRange << ", k1 " << k1 << ", k2 " << k2);
                // Deep is the default, the top rows become shallow, and the bands are put in last
                // because they override both. Depth range 300 with k1 = 45 and k2 = 70 gives
                // SSSDDDDBBDDBDDD.
                std::string expected(c.depthRows, 'D');
                expected.replace(0, c.shallowRows, c.shallowRows, 'S');
                for (const auto row : bandRows(c.band1, k1))
                    expected[row] = 'B';
                for (const auto row : bandRows(c.band2, k2))
                    expected[row] = 'B';
                // The classes are read from the whole record, so draws of the previous pair must
                // not remain in it.
                random_.ranges.clear();
                synthesiseWithDraws(c.depthRange, k1, k2);
                EXPECT_EQ(rowClassesFromDraws(), expected);
            }
        }
    }
}

// The shallow part ends before a fifth of the depth range. At 15 the rows lie 1 apart, so those at
// 1.0 and 2.0 are shallow and the one at 3.0 is already deep.
TEST_F(SynthesisTest, DepthAtTheShallowLimitIsDeep) {
    struct Case {
        std::int64_t depthRange;
        const char* classes;
    };
    const Case cases[] = {
        {5, "DDDDDBBDDBDD"},    // row 0 lies at 1.0, which is 5 * 0.2
        {15, "SSDDDDDBDDDBDD"}, // row 2 lies at 3.0, which is 15 * 0.2
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depthRange);
        random_.ranges.clear();
        synthesiseWithDraws(c.depthRange, 50, 75);
        EXPECT_EQ(rowClassesFromDraws(), c.classes);
    }
}

// A band row has three parts: columns 0 to 6 carry on the value written before the row, 7 and 8
// are drawn, and 9 to 14 repeat column 8.
TEST_F(SynthesisTest, BandRowRepeatsThePrecedingValueAndItsMiddleDraw) {
    synthesiseWithDraws(300, 45, 70); // band rows 7, 8 (one under the other) and 11
    const auto r = rows();
    ASSERT_EQ(r.size(), 225u);
    for (const std::size_t band : {7u, 8u, 11u}) {
        SCOPED_TRACE(band);
        const std::size_t first = band * 15;
        // The last cell of the row above. For row 8 that row is itself a band, so the value
        // carried on is the one row 7 drew in its column 8.
        const std::int64_t before = r[first - 1].res;
        for (std::size_t i = 0; i <= 6; ++i)
            EXPECT_EQ(r[first + i].res, before) << "column " << i;
        for (std::size_t i = 7; i <= 8; ++i) {
            EXPECT_GE(r[first + i].res, 1) << "column " << i;
            EXPECT_LE(r[first + i].res, 200) << "column " << i;
        }
        EXPECT_NE(r[first + 7].res, r[first + 8].res) << "columns 7 and 8 take separate draws";
        for (std::size_t i = 9; i <= 14; ++i)
            EXPECT_EQ(r[first + i].res, r[first + 8].res) << "column " << i;
    }
    // Deep rows take fresh draws in every cell.
    for (std::size_t i = 1; i < 15; ++i)
        EXPECT_NE(r[14 * 15 + i].res, r[14 * 15 + i - 1].res);
}

// At depth range 2 these percentages put the first source at 0.90 to 0.98, just short of the first
// depth of 1.0. Row 0 is then a band with no value before it, and 200 takes that place.
TEST_F(SynthesisTest, FirstRowAsBandRowStartsFromTwoHundred) {
    for (std::int64_t k1 = 45; k1 <= 49; ++k1) {
        SCOPED_TRACE(k1);
        // Filled anew for each run because draws use the script up. Row 0 draws first, so 17 and
        // 42 go to its columns 7 and 8.
        random_.script = {17, 42};
        synthesiseWithDraws(2, k1, 70);
        const auto r = rows();
        ASSERT_EQ(r.size(), 8u * 15);
        for (std::size_t i = 0; i <= 6; ++i)
            EXPECT_EQ(r[i].res, 200) << "column " << i;
        EXPECT_EQ(r[7].res, 17);
        EXPECT_EQ(r[8].res, 42);
        EXPECT_EQ(r[14].res, 42);
    }
}

// The counts fit depths that start at 1.0 and advance by a fifteenth of the depth range while they
// are below it. For 4 the step is about 0.267, and 3 / 0.267 is 11.25, hence 12 depths; for 1
// there is none.
TEST_F(SynthesisTest, NumberOfDepthsByDepthRange) {
    struct Case {
        std::int64_t depthRange;
        std::size_t depths;
    };
    const Case cases[] = {
        {1, 0},  {2, 8},  {3, 10},  {4, 12},  {5, 12},   {6, 13},
        {7, 13}, {8, 14}, {15, 14}, {16, 15}, {300, 15}, {1000000000000000, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depthRange);
        console_.str("");
        synthesiseWithDraws(c.depthRange, 50, 75);
        EXPECT_EQ(rows().size(), c.depths * 15);
        const auto lines = consoleLines();
        ASSERT_EQ(lines.size(), 4u);
        // An empty list is printed as "[]", which split() returns as one part, so zero depths has
        // to be expected as 1.
        EXPECT_EQ(split(lines[3], ", ").size(), c.depths == 0 ? 1 : c.depths);
        if (c.depths == 0) {
            EXPECT_EQ(lines[3], "[]");
        }
    }
}

// Compares the output digit for digit, so a reordered calculation that merely rounds differently
// is noticed. Latitude and horizontal position change from cell to cell, longitude and depth from
// row to row, and both coordinates start one degree below the site's.
TEST_F(SynthesisTest, DefaultSiteAtDepthRangeThreeHundred) {
    random_.script = {347, 212};
    synthesiseWithDraws(300, 56, 75);
    const std::string start = "horizontal,vertical,Res,Latitude,Longitude\r\n"
                              "1.0,1.0,347,11.918249,79.194524\r\n"
                              "1.4266666666666667,1.0,212,12.051582333333332,79.194524\r\n";
    EXPECT_EQ(fileText().substr(0, start.size()), start);
    const auto r = rows();
    ASSERT_EQ(r.size(), 225u);
    EXPECT_EQ(r.back().horizontal, "6.9733333333333345");
    EXPECT_EQ(r.back().vertical, "281.0");
    EXPECT_EQ(r.back().latitude, "13.78491566666666");
    EXPECT_EQ(r.back().longitude, "81.06119066666676");
    const auto lines = consoleLines();
    // The four console lines are, in order, the latitudes, the longitudes, the horizontal
    // positions and the depths.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(prefix(lines[0], "[11.918249, 12.051582333333332, "), "[11.918249, 12.051582333333332, ");
    EXPECT_EQ(prefix(lines[1], "[79.194524, 79.32785733333334, "), "[79.194524, 79.32785733333334, ");
    EXPECT_EQ(lines[2],
              "[1.0, 1.4266666666666667, 1.8533333333333335, 2.2800000000000002, 2.706666666666667, "
              "3.1333333333333337, 3.5600000000000005, 3.9866666666666672, 4.413333333333334, "
              "4.840000000000001, 5.2666666666666675, 5.693333333333334, 6.120000000000001, "
              "6.546666666666668, 6.9733333333333345]");
    EXPECT_EQ(lines[3],
              "[1.0, 21.0, 41.0, 61.0, 81.0, 101.0, 121.0, 141.0, 161.0, 181.0, 201.0, 221.0, 241.0, "
              "261.0, 281.0]");
}

// For this latitude rounding lets a sixteenth value into the list from 14.528179 towards
// 16.528179. A row still has 15 cells, so the file stays at 225 rows and its first line of cells
// ends with the fifteenth latitude.
TEST_F(SynthesisTest, SixteenthLatitudeIsPrintedButNeverWritten) {
    synthesise(300, 168, 225, 15.528179);
    EXPECT_EQ(split(consoleLines()[0], ", ").size(), 16u);
    const auto r = rows();
    ASSERT_EQ(r.size(), 225u);
    EXPECT_EQ(r[14].latitude, "16.39484566666666");
}

// A grid that cannot be laid out must be rejected before anything is printed, drawn or replaced.
TEST_F(SynthesisTest, LayoutFailuresComeBeforeAnyOutput) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        std::int64_t depthRange;
        double lat, lon;
    };
    const Case cases[] = {
        {"depth range 0", 0, 12.918249, 80.194524},
        {"infinite latitude", 300, inf, 80.194524},
        {"latitude not a number", 300, nan, 80.194524},
        {"latitude beyond one degree steps", 300, 1e17, 80.194524},
        {"negative infinite longitude", 300, 12.918249, -inf},
        {"huge longitude", 300, 12.918249, -1e300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        console_.str("");
        random_.ranges.clear();
        // synthesise() opens a writer on this path before the failure, and the text must survive
        // that.
        std::ofstream(file(), std::ios::binary) << "earlier data";
        EXPECT_THROW(synthesise(c.depthRange, 150, 200, c.lat, c.lon), ProfileLayoutError);
        EXPECT_EQ(console_.str(), "");
        EXPECT_EQ(fileText(), "earlier data");
        EXPECT_TRUE(random_.ranges.empty());
    }
}

// With -300 the step is -20, which gives 16 depths from 1.0 downwards but only 15 longitudes. The
// console lines are complete by the time the sixteenth row fails, unlike in the layout failures
// above.
TEST_F(SynthesisTest, NegativeDepthRangeFailsAtTheFirstRowWithoutLongitudeAndKeepsTheEarlierFile) {
    std::ofstream(file(), std::ios::binary) << "earlier data";
    EXPECT_THROW(synthesiseWithDraws(-300, 50, 75), ProfileLayoutError);
    const auto lines = consoleLines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(split(lines[3], ", ").size(), 16u);
    EXPECT_EQ(prefix(lines[3], "[1.0, -19.0, -39.0, "), "[1.0, -19.0, -39.0, ");
    EXPECT_EQ(fileText(), "earlier data");
    // The earlier file is the only entry in the folder, so the abandoned output leaves no second
    // file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 1);
}

class DepthStepTest : public ::testing::Test {
protected:
    // Starts from values that none of the tests would produce, so a field that was overwritten can
    // be told from one that was kept.
    DepthStepTest() {
        state_.depthRange = 50;
        state_.sourceDepths.first = 1;
        state_.sourceDepths.second = 2;
        state_.sourceDepths.third = 3;
    }
    SurveyState state_;
    testing::FakeForm form_;
    ScriptedRandomInts random_;
};

TEST_F(DepthStepTest, ReadsTheDepthRangeDrawsTheSourcesThenChecksTheUnit) {
    form_.texts[Entry::depthRange] = " 300 ";
    // Percentages for the first, second and third source, in the order they are drawn.
    random_.script = {57, 75, 93};
    int checks = 0;
    // The check looks at the state from inside the callback, since after the return it could no
    // longer be seen whether the draws came first.
    runDepthStep(state_, form_, random_, [&] {
        ++checks;
        EXPECT_EQ(random_.ranges.size(), 3u) << "the unit check runs after the draws";
        EXPECT_TRUE(state_.sourceDepths.third.has_value());
    });
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(random_.ranges, (std::vector<Range>{{45, 60}, {70, 80}, {90, 98}}));
    EXPECT_EQ(state_.depthRange, 300);
    // 57 / 100 is rounded before the product, which lands just below 171.
    EXPECT_EQ(state_.sourceDepths.first, 170.99999999999997);
    EXPECT_EQ(state_.sourceDepths.second, 225.0);
    EXPECT_EQ(state_.sourceDepths.third, 279.0);
}

// The new values are not rolled back when the check throws: 56, 70 and 90 percent of 1000 remain
// in the state.
TEST_F(DepthStepTest, FailedUnitCheckKeepsTheNewDepthAndSources) {
    form_.texts[Entry::depthRange] = "1000";
    random_.script = {56, 70, 90};
    EXPECT_THROW(runDepthStep(state_, form_, random_, [] { throw std::runtime_error("no answer"); }),
                 std::runtime_error);
    EXPECT_EQ(state_.depthRange, 1000);
    EXPECT_EQ(state_.sourceDepths.first, 560.0);
    EXPECT_EQ(state_.sourceDepths.second, 700.0);
    EXPECT_EQ(state_.sourceDepths.third, 900.0);
}

// The form has no text for the depth range. Reading it fails first, so nothing is drawn, the unit
// is not checked and the fixture's values stay.
TEST_F(DepthStepTest, EmptyDepthRangeFailsBeforeAnyDraw) {
    bool checked = false;
    EXPECT_THROW(runDepthStep(state_, form_, random_, [&] { checked = true; }), NumberEntryError);
    EXPECT_FALSE(checked);
    EXPECT_TRUE(random_.ranges.empty());
    EXPECT_EQ(state_.depthRange, 50);
    EXPECT_EQ(state_.sourceDepths.first, 1);
    EXPECT_EQ(state_.sourceDepths.second, 2);
    EXPECT_EQ(state_.sourceDepths.third, 3);
}

} // namespace
} // namespace survey
