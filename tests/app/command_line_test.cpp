// Runs the real executable the way an operator or a batch job does.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/file_bytes.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace survey {
namespace {

using testing::ProgramRun;

ProgramRun runProgram(const std::filesystem::path& folder, const QStringList& arguments) {
    return testing::runSurveyForm(folder, arguments, folder / "no-config");
}

TEST(CommandLine, EmptyFormIsRefused) {
    testing::TempDir dir;
    const ProgramRun run = runProgram(dir.path(), {"scan"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Fill the form above to Proceed\n"), std::string::npos) << run.err;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 0);
}

TEST(CommandLine, UsageErrorsAndHelp) {
    testing::TempDir dir;
    EXPECT_EQ(runProgram(dir.path(), {"scan", "--no-such-option"}).status, 2);
    EXPECT_EQ(runProgram(dir.path(), {"scan", "--seed", "seven"}).status, 2);
    const ProgramRun help = runProgram(dir.path(), {"scan", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--seed"), std::string::npos);
    const ProgramRun version = runProgram(dir.path(), {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("survey-form ", 0), 0u) << version.out;
}

// Settings that a later step needs are refused at the start, before anything is written or waited for.
TEST(CommandLine, BadSettingsFileIsAClearFailure) {
    struct Case {
        const char* settings;
        const char* mentions;
    };
    const Case cases[] = {
        {"[unit]\nbackend=carrier-pigeon\n", "unit/backend"},
        {"[unit]\nbackend=simulated\njoin_pause_ms=60000\n[links]\nmaker_url=https://www.example.com\n",
         "links/map_base"},
        {"[unit]\nbackend=simulated\njoin_pause_ms=60000\n[links]\nmap_base=https://maps.example.com\n",
         "links/maker_url"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        testing::TempDir dir;
        std::ofstream(dir.path() / "settings.ini") << c.settings;
        const ProgramRun run = runProgram(
            dir.path(), {"scan", "--settings", "settings.ini", "--customer", "Acme", "--depth", "10"});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.mentions), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "Acme"));
    }
}

// --settings and --seed count the same before and after the subcommand: the same settings file (not the
// demonstration settings) and the same seed give byte-identical data.
TEST(CommandLine, OptionsBeforeAndAfterTheSubcommandGiveTheSameRun) {
    testing::TempDir dir;
    const std::filesystem::path settings = dir.path() / "crew.ini";
    std::ofstream(settings)
        << "[survey]\ndefault_surveyor=Crew Seven\n"
           "[unit]\nbackend=simulated\ndisconnect_pause_ms=0\njoin_pause_ms=0\n"
           "[links]\nmap_base=https://maps.example.com\nmaker_url=https://www.example.com\n";
    const QString file = QString::fromStdString(settings.string());
    const QStringList entries{"--customer", "Acme", "--depth", "20"};
    const QStringList placements[] = {
        QStringList{"--settings", file, "--seed", "7", "scan"} + entries,
        QStringList{"scan"} + entries + QStringList{"--settings", file, "--seed", "7"},
        QStringList{"--seed", "7", "scan", "--settings", file} + entries,
    };
    std::vector<std::string> data;
    for (const QStringList& arguments : placements) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const std::filesystem::path work = dir.path() / ("run" + std::to_string(data.size()));
        std::filesystem::create_directories(work);
        const ProgramRun run = runProgram(work, arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err.find("embedded default"), std::string::npos) << run.err;
        data.push_back(testing::readFile(work / "Acme" / "Acme.csv"));
    }
    ASSERT_EQ(data.size(), 3u);
    EXPECT_GT(data[0].size(), 100u);
    EXPECT_EQ(data[1], data[0]);
    EXPECT_EQ(data[2], data[0]);
}

// A settings file that is named must be there, wherever the option stands and whichever the subcommand;
// the demonstration settings are never a fall-back for it.
TEST(CommandLine, ANamedSettingsFileThatIsMissingIsAnError) {
    testing::TempDir dir;
    const QStringList runs[] = {
        {"--settings", "crew.ini", "scan", "--customer", "Acme", "--depth", "20"},
        {"scan", "--customer", "Acme", "--depth", "20", "--settings", "crew.ini"},
        {"--settings", "crew.ini", "send-report"},
        {"send-report", "--settings", "crew.ini"},
        {"--settings", "crew.ini", "position"},
        {"position", "--settings", "crew.ini"},
    };
    for (const QStringList& arguments : runs) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const ProgramRun run = runProgram(dir.path(), arguments);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find("crew.ini: not found"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("embedded default"), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "Acme"));
    }
    // Without a file named or at the standard place, the demonstration settings are used and said so.
    const ProgramRun demo =
        runProgram(dir.path(), {"--seed", "3", "scan", "--customer", "Demo", "--depth", "20"});
    EXPECT_EQ(demo.status, 0) << demo.err;
    EXPECT_NE(demo.err.find("using the embedded default (simulated unit"), std::string::npos) << demo.err;
}

} // namespace
} // namespace survey
