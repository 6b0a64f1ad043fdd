// Runs the real executable the way an operator or a batch job does.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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

} // namespace
} // namespace survey
