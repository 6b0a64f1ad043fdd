/*
 * Tests reading a profile from CSV into its five series and printing one series as a listing.
 * Columns are found by their header names, so their order and additional columns don't matter.
 * Anything that can't be read as a complete numeric row raises a runtime_error that names the file
 * and the cause. Each test that reads a file writes its own into a fresh temporary directory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>

#include "geometry/profile_data.h"
#include "profile_fixture.h"
#include "support/temp_dir.h"

namespace survey {
namespace {

using testing::TempDir;

TEST(ReadProfileData, TakesColumnsByHeaderNameInAnyOrder) {
    TempDir dir;
    const auto file = dir.path() / "p.csv";
    // The quoted comma belongs to the unused column; splitting there would shift Res and all the
    // fields after it. The rows also mix CRLF and LF endings, and both must be accepted.
    testing::writeText(file, "Longitude,extra,Res,vertical,Latitude,horizontal\r\n"
                             "80.1,\"a,b\",347,1.0,12.5,1.0\r\n"
                             "80.2,x,12,21.0,12.6,1.4266666666666667\n");
    const ProfileData data = readProfileData(file);
    // Exact comparison is intended: the parsed text has to give the same double as the literal.
    EXPECT_EQ(data.horizontal, (std::vector<double>{1.0, 1.4266666666666667}));
    EXPECT_EQ(data.vertical, (std::vector<double>{1.0, 21.0}));
    EXPECT_EQ(data.Res, (std::vector<double>{347, 12}));
    EXPECT_EQ(data.Latitude, (std::vector<double>{12.5, 12.6}));
    EXPECT_EQ(data.Longitude, (std::vector<double>{80.1, 80.2}));
}

TEST(ReadProfileData, HeaderOnlyFileGivesEmptySeries) {
    TempDir dir;
    const auto file = dir.path() / "p.csv";
    testing::writeText(file, "horizontal,vertical,Res,Latitude,Longitude\r\n");
    // A header without rows is valid input and gives empty series, unlike an empty file, which has
    // no columns at all.
    const ProfileData data = readProfileData(file);
    EXPECT_TRUE(data.horizontal.empty());
    EXPECT_TRUE(data.Res.empty());
}

TEST(ReadProfileData, FailuresNameTheirCause) {
    struct Case {
        const char* name;
        const char* text; // nullptr: no file at all
        const char* expected;
    };
    const Case cases[] = {
        {"missing file", nullptr, "cannot read the profile data file"},
        {"empty file", "", "no column \"horizontal\""},
        {"missing column", "horizontal,vertical,Res,Latitude\r\n1,1,1,1\r\n", "no column \"Longitude\""},
        {"misspelt column", "horizontal,vertical,res,Latitude,Longitude\r\n", "no column \"Res\""},
        {"not a number", "horizontal,vertical,Res,Latitude,Longitude\r\n1,1,abc,1,1\r\n",
         "line 2, column \"Res\": \"abc\" is not a number"},
        {"decimal comma", "horizontal,vertical,Res,Latitude,Longitude\r\n1,\"1,5\",3,1,1\r\n",
         "column \"vertical\": \"1,5\" is not a number"},
        {"empty field", "horizontal,vertical,Res,Latitude,Longitude\r\n1,1,3,1,\r\n",
         "column \"Longitude\": \"\" is not a number"},
        {"short row", "horizontal,vertical,Res,Latitude,Longitude\r\n1,1,3,1,1\r\n1,1,3\r\n",
         "line 3: 3 fields where the header has 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto file = dir.path() / "p.csv";
        // An empty string still creates a file; just the null entry leaves the path without one.
        if (c.text)
            testing::writeText(file, c.text);
        try {
            readProfileData(file);
            // Reached when nothing was thrown; without it, such a case would pass unnoticed.
            ADD_FAILURE() << "no failure";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(c.expected), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find(file.string()), std::string::npos) << error.what();
        }
    }
}

TEST(PrintColumnListing, RowNumbersValuesAndAClosingLine) {
    std::ostringstream out;
    // Eleven rows bring in a two-digit row number, which shows whether the padding keeps the
    // values aligned.
    std::vector<double> values(11, 20.0);
    values[0] = 1.0;
    values[10] = 1.4266666666666667;
    printColumnListing(out, "vertical", values);
    const std::string text = out.str();
    // Row numbers are padded to six characters, and whole values keep their ".0".
    EXPECT_EQ(text.substr(0, 18), "0     1.0\n1     20");
    EXPECT_NE(text.find("\n10    1.4266666666666667\n"), std::string::npos);
    // The text ends in a newline, so the search starts one character before it and finds the break
    // ahead of the last line.
    EXPECT_EQ(text.substr(text.rfind('\n', text.size() - 2) + 1), "Column vertical: 11 rows\n");
}

} // namespace
} // namespace survey
