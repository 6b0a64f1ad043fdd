// Entries an operator can type that the scan must refuse with a description, never with a crash, and
// before it writes anything.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/program_run.h"
#include "support/temp_dir.h"

namespace survey {
namespace {

namespace fs = std::filesystem;

struct Case {
    const char* name;
    QStringList arguments;
    int status;
    const char* errPart;
};

std::size_t entriesIn(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}));
}

// One refused entry per field, through the real executable: the refusal names the field and its cause and
// comes before the scan writes anything. The character and length rules are tabled in the scan-check tests.
TEST(HostileEntries, EachFieldsRefusalComesBeforeAnythingIsWritten) {
    const QStringList depth{"--depth", "300"};
    // QProcess passes arguments as UTF-8; bytes that are not UTF-8 are passed through the locale's
    // 8-bit fallback, which a test cannot rely on, so invalid UTF-8 is covered by the unit test.
    const Case cases[] = {
        {"customer name too long for a file name in two-byte letters",
         QStringList{"--customer", QString(120, QChar(0xE9))} + depth, 1, "Customer Name is 240 bytes long"},
        {"surveyor outside Latin-1", QStringList{"--customer", "Acme", "--surveyor", "Zoë €"} + depth, 1,
         "Surveyor Name holds U+20AC"},
        {"location with a tab", QStringList{"--customer", "Acme", "--location", "North\tField"} + depth, 1,
         "Location Name holds the control character U+0009"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        const fs::path work = dir.path() / "work";
        fs::create_directories(work);
        const testing::ProgramRun run =
            testing::runSurveyForm(work, QStringList{"scan"} + c.arguments, dir.path() / "config");
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.errPart), std::string::npos) << run.err;
        EXPECT_EQ(entriesIn(work), 0u) << "the refused scan wrote into the working folder";
        EXPECT_EQ(run.out, "") << "the refused scan got past its checks";
    }
}

// Customer names that Windows cannot hold are refused through the real executable before the customer
// folder, its lock file or the archive exist; the whole rule is tabled in the file-system tests.
TEST(HostileEntries, CustomerNamesWindowsCannotHoldAreRefusedBeforeAnythingIsWritten) {
    const Case cases[] = {
        {"trailing dot", {"--customer", "Trail."}, 1, "Customer Name ends in a dot"},
        {"drive colon", {"--customer", "A:B"}, 1, "Customer Name holds ':'"},
        {"device name", {"--customer", "CON"}, 1, "Windows cannot hold a folder named CON"},
        {"device name with an extension", {"--customer", "nul.txt"}, 1, "folder named nul.txt"},
        {"question mark", {"--customer", "Q?x"}, 1, "holds '?'"},
        {"backslash", {"--customer", "back\\slash"}, 1, "holds '\\'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        const fs::path work = dir.path() / "work";
        fs::create_directories(work);
        const testing::ProgramRun run = testing::runSurveyForm(
            work, QStringList{"scan"} + c.arguments + QStringList{"--depth", "300"}, dir.path() / "config");
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.errPart), std::string::npos) << run.err;
        EXPECT_EQ(entriesIn(work), 0u) << "the refused scan wrote into the working folder";
    }
}

// Every whole number is a depth range the scan either draws or refuses with its cause; none crashes it.
TEST(HostileEntries, EveryDepthRangeEndsWithMapsOrADescribedFailure) {
    struct DepthCase {
        const char* depth;
        const char* errPart; // nullptr: the scan completes
    };
    const DepthCase cases[] = {
        {"-9223372036854775808", nullptr},
        {"-300", "has no longitude entry"},
        {"-1", "has no longitude entry"},
        {"0", "cannot lay out the depths for depth range 0"},
        {"1", "triangulation needs at least three distinct points"},
        {"2", nullptr},
        {"16", nullptr},
        {"300", nullptr},
        {"82500000", nullptr},
        {"100000000", nullptr},
        {"2147483647", nullptr},
        {"2147483648", nullptr},
        {"4294967296", nullptr},
        {"1000000000000000", nullptr},
        {"9007199254740993", nullptr},
        {"9223372036854775807", nullptr},
        {"9223372036854775808", "Depth Range is not a whole number"},
        {"-9223372036854775809", "Depth Range is not a whole number"},
    };
    for (const DepthCase& c : cases) {
        SCOPED_TRACE(c.depth);
        testing::TempDir dir;
        const testing::ProgramRun run = testing::runSurveyForm(
            dir.path(), {"scan", "--customer", "Acme", "--depth", c.depth, "--seed", "7"},
            dir.path() / "config");
        if (!c.errPart) {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_TRUE(fs::exists(dir.path() / "Acme.zip"));
        } else {
            EXPECT_EQ(run.status, 1) << run.err;
            EXPECT_NE(run.err.find(c.errPart), std::string::npos) << run.err;
        }
    }
}

} // namespace
} // namespace survey
