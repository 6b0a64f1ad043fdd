/*
 * Checks the CSV output at two levels: how a single field is quoted, and which bytes a writer from
 * openProfileFile() leaves on disk.
 */
#include <gtest/gtest.h>

#include "scan/profile_file.h"
#include "scan_test_fixture.h"

namespace survey {
namespace {

// A comma, a double quote, a line feed or a carriage return calls for quotes, and inner quotes are
// doubled. Padding and empty text stay bare.
TEST(CsvField, QuotesOnlyWhereNeeded) {
    struct Case {
        const char* text;
        const char* field;
    };
    const Case cases[] = {
        {"12.5", "12.5"},
        {"", ""},
        {" padded ", " padded "},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\r", "\"cr\r\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(csvField(c.text), c.field) << c.text;
}

TEST(ProfileFile, HeaderRowWithCrLfReplacesEarlierContent) {
    testing::TempDir dir;
    const auto file = dir.path() / "Acme.csv";
    std::ofstream(file) << "old content that must go\n";
    {
        CsvRowWriter writer = openProfileFile(file);
        writer.writeRow({"1.0", "1.0", "250", "11.918249", "79.194524"});
        writer.close();
        // The file comparison below also shows that the refused row left no trace.
        EXPECT_THROW(writer.writeRow({"late"}), std::runtime_error);
    }
    EXPECT_EQ(testing::readFile(file),
              "horizontal,vertical,Res,Latitude,Longitude\r\n1.0,1.0,250,11.918249,79.194524\r\n");
}

TEST(ProfileFile, UnwritablePlaceIsAnError) {
    testing::TempDir dir;
    EXPECT_THROW(openProfileFile(dir.path() / "missing-folder" / "Acme.csv"), std::runtime_error);
}

} // namespace
} // namespace survey
