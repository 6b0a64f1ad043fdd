// Entries an operator can type that the scan must refuse with a description, never with a crash, and
// before it writes anything.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/file_bytes.h"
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
        {"customer name of 158 characters, too long for the archive's paths",
         QStringList{"--customer", QString(158, 'c')} + depth, 1,
         "Customer Name is 158 characters long; the archive's entry paths"},
        {"surveyor with a letter no installed font draws",
         QStringList{"--customer", "Acme", "--surveyor", QString::fromUcs4(U"Zo\u00EB \U00018B00")} + depth,
         1,
         "Surveyor Name holds U+18B00, a character of the Khitan Small Script script, which no installed "
         "font "
         "can draw"},
        {"location with a tab", QStringList{"--customer", "Acme", "--location", "North\tField"} + depth, 1,
         "Location Name holds the control character U+0009"},
        {"customer name of one blank", QStringList{"--customer", " "} + depth, 1,
         "Customer Name is only blanks"},
        {"customer name with a trailing blank", QStringList{"--customer", "Acme "} + depth, 1,
         "Customer Name ends with a blank"},
        {"surveyor name over 64 KiB",
         QStringList{"--customer", "Acme", "--surveyor", QString(70000, 'a')} + depth, 1,
         "Surveyor Name is 70000 characters long"},
        {"location name over 64 KiB",
         QStringList{"--customer", "Acme", "--location", QString(66000, 'b')} + depth, 1,
         "Location Name is 66000 characters long"},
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

// Entries that cannot give a profile are refused in the crew's words before the folder, any file and the
// unit's waits, with the full waits configured: the earlier data file stays as it was. The rules themselves
// are tabled in the scan-check tests.
TEST(HostileEntries, UnusableEntriesAreRefusedBeforeTheUnitsWaits) {
    const QStringList acme{"--customer", "Acme"};
    const Case cases[] = {
        {"depth range 1", acme + QStringList{"--depth", "1"}, 1,
         "Depth Range must be a whole number of metres from 2 up, got 1\n"},
        {"depth range 0", acme + QStringList{"--depth", "0"}, 1,
         "Depth Range must be a whole number of metres from 2 up, got 0\n"},
        {"negative depth range", acme + QStringList{"--depth", "-300"}, 1,
         "Depth Range must be a whole number of metres from 2 up, got -300\n"},
        {"depth range in metres with a point", acme + QStringList{"--depth", "30.5"}, 1,
         "Depth Range must be a whole number of metres from 2 up, got '30.5'\n"},
        {"depth range empty", acme, 1,
         "Depth Range is empty: it must be a whole number of metres from 2 up\n"},
        {"latitude 91", acme + QStringList{"--depth", "300", "--lat", "91"}, 1,
         "Latitude must be a number of degrees from -90 to 90, got 91\n"},
        {"latitude -90.5", acme + QStringList{"--depth", "300", "--lat", "-90.5"}, 1,
         "Latitude must be a number of degrees from -90 to 90, got -90.5\n"},
        {"latitude nan", acme + QStringList{"--depth", "300", "--lat", "nan"}, 1,
         "Latitude must be a number of degrees from -90 to 90, got nan\n"},
        {"latitude with a decimal comma", acme + QStringList{"--depth", "300", "--lat", "12,5"}, 1,
         "Latitude '12,5' has a decimal comma: use a decimal point: 12.5\n"},
        // Every unusable entry at once, in the order of the form.
        {"three unusable entries", QStringList{"--customer", "Acme", "--lat", "123.5", "--lon", "80,194524"},
         1,
         "Profile Scan failed: 3 entries cannot be used:\n"
         "Depth Range is empty: it must be a whole number of metres from 2 up\n"
         "Latitude must be a number of degrees from -90 to 90, got 123.5\n"
         "Longitude '80,194524' has a decimal comma: use a decimal point: 80.194524\n"},
        {"longitude 181", acme + QStringList{"--depth", "300", "--lon", "181"}, 1,
         "Longitude must be a number of degrees from -180 to 180, got 181\n"},
        {"longitude 360", acme + QStringList{"--depth", "300", "--lon", "360"}, 1,
         "Longitude must be a number of degrees from -180 to 180, got 360\n"},
        {"longitude -inf", acme + QStringList{"--depth", "300", "--lon", "-inf"}, 1,
         "Longitude must be a number of degrees from -180 to 180, got -inf\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        const fs::path work = dir.path() / "work";
        fs::create_directories(work / "Acme");
        std::ofstream(work / "Acme" / "Acme.csv", std::ios::binary) << "earlier rows\r\n";
        // The waits of a real unit: 1 s after leaving the network and 30 s after joining the unit's.
        std::ofstream(dir.path() / "settings.ini")
            << "[unit]\nbackend=simulated\ndisconnect_pause_ms=1000\njoin_pause_ms=30000\n"
               "[links]\nmap_base=https://maps.example.com\nmaker_url=https://www.example.com\n";
        QElapsedTimer clock;
        clock.start();
        const testing::ProgramRun run = testing::runSurveyForm(
            work,
            QStringList{"scan", "--settings",
                        QString::fromStdString((dir.path() / "settings.ini").string())} +
                c.arguments,
            dir.path() / "config");
        const qint64 elapsed = clock.elapsed();
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.errPart), std::string::npos) << run.err;
        EXPECT_LT(elapsed, 1000) << "the refusal came after a wait";
        EXPECT_EQ(entriesIn(work), 1u) << "the refused scan wrote into the working folder";
        EXPECT_EQ(entriesIn(work / "Acme"), 1u) << "the refused scan wrote into the customer folder";
        EXPECT_EQ(testing::readFile(work / "Acme" / "Acme.csv"), "earlier rows\r\n");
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
        {"-9223372036854775808", "Depth Range must be a whole number of metres from 2 up, got "
                                 "-9223372036854775808"},
        {"-300", "Depth Range must be a whole number of metres from 2 up, got -300"},
        {"-1", "Depth Range must be a whole number of metres from 2 up, got -1"},
        {"0", "Depth Range must be a whole number of metres from 2 up, got 0"},
        {"1", "Depth Range must be a whole number of metres from 2 up, got 1"},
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
        {"9223372036854775808", "Depth Range must be a whole number of metres from 2 up to "
                                "9223372036854775807, got '9223372036854775808'"},
        {"+99999999999999999999", "Depth Range must be a whole number of metres from 2 up to "
                                  "9223372036854775807, got '+99999999999999999999'"},
        {"-9223372036854775809", "Depth Range must be a whole number of metres from 2 up, got "
                                 "'-9223372036854775809'"},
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
