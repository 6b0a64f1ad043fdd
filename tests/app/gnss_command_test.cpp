// The receiver's position on the command line: `position`, and `scan --lat gnss --lon gnss`, against a real
// gpsd fed by gpsfake.
#include <gtest/gtest.h>

#include <QProcess>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "core/number_parsing.h"
#include "support/file_bytes.h"
#include "support/gps_fake.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace survey {
namespace {

namespace fs = std::filesystem;
using testing::GpsFake;
using testing::ProgramRun;
using testing::readFile;
using testing::ReceiverEpochs;

/// Writes settings.ini in `folder` for gpsd at `gpsd`, waiting `waitSeconds`.
void writeSettings(const fs::path& folder, const std::string& gpsd, const std::string& waitSeconds) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a test starts the program that reads it. The wait comes in as text and reaches the
    // file unchanged, so "2.5" stays 2.5.
    std::ofstream(folder / "settings.ini")
        << "[unit]\nbackend=simulated\ndisconnect_pause_ms=0\njoin_pause_ms=0\n"
           "[links]\nmap_base=https://maps.example.com\n"
           "maker_url=https://maker.example.com\n"
           "[gnss]\ngpsd="
        << gpsd << "\nwait_s=" << waitSeconds << "\n";
}

// The tests name settings.ini without a folder and look for the scan's output under `folder`, so
// they count on the program working there. None of them creates "no-config".
ProgramRun run(const fs::path& folder, const QStringList& arguments) {
    return testing::runSurveyForm(folder, arguments, folder / "no-config");
}

TEST(PositionCommand, PrintsTheReceiversFix) {
    testing::TempDir dir;
    GpsFake gpsd{ReceiverEpochs{}};
    writeSettings(dir.path(), gpsd.address(), "10");
    const ProgramRun found = run(dir.path(), {"position", "--settings", "settings.ini"});
    ASSERT_EQ(found.status, 0) << found.err;
    // Searching backwards from position 0 can only match at the very start, so a result of 0 means
    // that the output begins with this text. The text stops after the century because the rest of
    // the time changes with each run.
    EXPECT_EQ(found.out.rfind("latitude: 13.0827\n"
                              "longitude: 80.2707\n"
                              "error: 3.8 m\n"
                              "mode: 3-D\n"
                              "satellites: 9\n"
                              "time: 20",
                              0),
              0u)
        << found.out;
    EXPECT_EQ(found.out.back(), '\n');

    // The fix printed nowhere is no success.
    const ProgramRun lost = testing::runSurveyForm(dir.path(), {"position", "--settings", "settings.ini"},
                                                   dir.path() / "no-config", "/dev/full");
    // On Linux every write to /dev/full fails as if the disk were full. The receiver and settings
    // are those of the successful run above, so the status of 1 comes from the output alone.
    EXPECT_EQ(lost.status, 1) << lost.err;
    EXPECT_NE(lost.err.find("survey-form: standard output could not be written"), std::string::npos)
        << lost.err;
}

#ifndef _WIN32
// The receivers are a module that the program loads from beside itself or, installed, from
// libexec/survey-form beside its bin folder.
TEST(PositionCommand, TheReceiversComeFromTheInstalledModuleAndItsAbsenceIsNamed) {
    testing::TempDir dir;
    GpsFake gpsd{ReceiverEpochs{}};
    writeSettings(dir.path(), gpsd.address(), "10");
    // The program is copied into a bin folder of its own without the module, so the first run
    // finds it neither beside the program nor under libexec.
    const fs::path program = dir.path() / "bin" / "survey-form";
    fs::create_directories(program.parent_path());
    fs::copy_file(SURVEY_FORM_EXECUTABLE, program);
    const QStringList arguments{"position", "--settings", "settings.ini"};

    const ProgramRun without =
        testing::runSurveyForm(dir.path(), arguments, dir.path() / "no-config", std::nullopt, program);
    EXPECT_EQ(without.status, 1);
    EXPECT_NE(without.err.find("this installation lacks its GNSS module survey-form-gnss.so"),
              std::string::npos)
        << without.err;

    const fs::path module = dir.path() / "libexec" / "survey-form" / "survey-form-gnss.so";
    fs::create_directories(module.parent_path());
    // The module is taken from the folder of the built program, so it must have been built there
    // before this test runs. Nothing else changes between the two runs: arguments, settings and
    // gpsd stay the same.
    fs::copy_file(fs::path(SURVEY_FORM_EXECUTABLE).parent_path() / "survey-form-gnss.so", module);
    const ProgramRun with =
        testing::runSurveyForm(dir.path(), arguments, dir.path() / "no-config", std::nullopt, program);
    ASSERT_EQ(with.status, 0) << with.err;
    EXPECT_EQ(with.out.rfind("latitude: 13.0827\n", 0), 0u) << with.out;
}
#endif

TEST(PositionCommand, NoFixOrNoGpsdFailsWithTheReason) {
    struct Case {
        const char* what;
        std::optional<ReceiverEpochs> receiver; // none: nothing listens
        const char* failure;
    };
    ReceiverEpochs searching;
    searching.fixDimensions = 0;
    // This receiver does have a fix, but an hdop of 5.0 is expected to give an error of 95 m. The
    // settings written here name no gnss/max_error_m, so the 50 m in the message is the program's
    // own default.
    ReceiverEpochs poor;
    poor.hdop = 5.0;
    // The first two texts end in a line break, so nothing may follow the reason on its line. The
    // last one stops before the port number, which differs from run to run.
    const Case cases[] = {
        {"no fix", searching, "GNSS position failed: no fix after 2.5 s: the receiver reports no fix\n"},
        {"large error", poor,
         "GNSS position failed: no fix after 2.5 s: the receiver's fix has a horizontal error of 95 m, more "
         "than the 50 m allowed (gnss/max_error_m)\n"},
        {"no gpsd", std::nullopt,
         "GNSS position failed: No GNSS receiver found: the gpsd service is not running on 127.0.0.1:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing::TempDir dir;
        // Declared outside the branch so that a started gpsd lives until the end of this pass,
        // beyond the program's run. It stays empty for the case without a receiver.
        std::optional<GpsFake> gpsd;
        // A port that was just found free stands for a gpsd that is not running; a case with a
        // receiver replaces the address below.
        std::string address = "127.0.0.1:" + std::to_string(testing::freeLocalPort());
        if (c.receiver) {
            gpsd.emplace(*c.receiver);
            address = gpsd->address();
        }
        writeSettings(dir.path(), address, "2.5");
        const ProgramRun failed = run(dir.path(), {"position", "--settings", "settings.ini"});
        EXPECT_EQ(failed.status, 1);
        // The reason goes to standard error alone, so whoever reads standard output never takes a
        // failure for a position.
        EXPECT_EQ(failed.out, "");
        EXPECT_NE(failed.err.find(c.failure), std::string::npos) << failed.err;
    }
}

// The receiver's time stamps run an hour behind this computer's clock, as on a field laptop whose clock is
// off: the fix is taken all the same and the difference is told. The word gnss is taken in any case.
TEST(ScanCommand, TakesTheSitePositionFromTheReceiver) {
    testing::TempDir dir;
    ReceiverEpochs hourBehind;
    // The stamps lie 3600 s back, which the program must report as its own clock being "1 h 0 min
    // ahead".
    hourBehind.clockOffset = std::chrono::seconds(-3600);
    GpsFake gpsd{hourBehind};
    writeSettings(dir.path(), gpsd.address(), "10");
    const ProgramRun scan =
        run(dir.path(), {"scan", "--settings", "settings.ini", "--seed", "7", "--customer", "Acme", "--depth",
                         "300", "--lat", "GNSS", "--lon", "Gnss"});
    ASSERT_EQ(scan.status, 0) << scan.err;
    // The scan shows the error in whole metres: the 3.8 m that the position command prints becomes
    // 4 m here. The escape takes exactly four hex digits, so the 4 after 00b1 is the error and not
    // part of the character.
    EXPECT_NE(scan.err.find("GNSS fix: 13.0827, 80.2707 \u00b14 m, 9 satellites, 3-D at 20"),
              std::string::npos)
        << scan.err;
    // The Z closes the time stamp whose start the check above matched; together they leave only
    // the changing part of the time unchecked.
    EXPECT_NE(scan.err.find("Z; this computer's clock is 1 h 0 min ahead of GNSS time\n"), std::string::npos)
        << scan.err;

    // The data file's first row lies one degree south-west of the site, as for a typed position.
    std::istringstream csv(readFile(dir.path() / "Acme" / "Acme.csv"));
    std::string header;
    std::string firstRow;
    std::getline(csv, header);
    std::getline(csv, firstRow);
    std::istringstream fields(firstRow);
    std::string field;
    std::vector<double> values;
    // A field that is not a number becomes -999 rather than being dropped. The column count stays
    // right, and a bad coordinate fails the comparison below.
    while (std::getline(fields, field, ','))
        values.push_back(parseDecimalReal(field).value_or(-999));
    // This must stop the test on a short row, because the lines below read the fourth and fifth
    // values without another check.
    ASSERT_EQ(values.size(), 5u) << firstRow;
    // One degree off the site gives 12.0827 for latitude and 79.2707 for longitude. The tolerance
    // of 1e-9 would expose a position rounded on its way to the file.
    EXPECT_NEAR(values[3], 13.0827 - 1, 1e-9);
    EXPECT_NEAR(values[4], 80.2707 - 1, 1e-9);

    QProcess pdftotext;
    pdftotext.start("pdftotext", {QString::fromStdString((dir.path() / "Acme" / "Acme.pdf").string()), "-"});
    // This is also false when pdftotext could not be started, so a machine without the tool fails
    // here and not on an empty report.
    ASSERT_TRUE(pdftotext.waitForFinished(30000));
    const std::string report = pdftotext.readAllStandardOutput().toStdString();
    EXPECT_NE(report.find("Latitude: 13.0827\nLongitude: 80.2707\n"), std::string::npos) << report;
    // The link starts with the map_base from the settings file and carries the receiver's position
    // with all its decimals.
    EXPECT_NE(report.find("https://maps.example.com/maps/@13.0827,80.2707,20z"), std::string::npos) << report;
}

TEST(ScanCommand, ReceiverPositionIsForBothCoordinatesOrNeither) {
    testing::TempDir dir;
    // The first pair mixes the receiver with a typed longitude; the second leaves latitude out
    // altogether. Both must be refused in the same words.
    for (const QStringList& coordinates :
         {QStringList{"--lat", "gnss", "--lon", "80.2"}, QStringList{"--lon", "gnss"}}) {
        const ProgramRun refused = run(dir.path(), QStringList{"scan", "--customer", "Acme"} + coordinates);
        // Status 2 marks a command line that is refused, as against 1 for a run that was started
        // properly and then failed. No settings file exists yet at this point.
        EXPECT_EQ(refused.status, 2);
        EXPECT_NE(refused.err.find("--lat gnss and --lon gnss go together"), std::string::npos)
            << refused.err;
    }
    // Without a fix the scan does not start: no folder.
    writeSettings(dir.path(), "127.0.0.1:" + std::to_string(testing::freeLocalPort()), "1");
    const ProgramRun noGpsd = run(dir.path(), {"scan", "--settings", "settings.ini", "--customer", "Acme",
                                               "--depth", "300", "--lat", "gnss", "--lon", "gnss"});
    EXPECT_EQ(noGpsd.status, 1);
    EXPECT_NE(
        noGpsd.err.find(
            "Profile Scan failed: No GNSS receiver found: the gpsd service is not running on 127.0.0.1:"),
        std::string::npos)
        << noGpsd.err;
    // A scan that runs puts its files into a folder named after the customer, so the absence of
    // that folder shows that none of the three runs above left anything behind.
    EXPECT_FALSE(fs::exists(dir.path() / "Acme"));
}

} // namespace
} // namespace survey
