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

TEST(CommandLine, BadSettingsFileIsAClearFailure) {
    testing::TempDir dir;
    std::ofstream(dir.path() / "settings.ini") << "[unit]\nbackend=carrier-pigeon\n";
    const ProgramRun run =
        runProgram(dir.path(), {"scan", "--settings", "settings.ini", "--customer", "Acme"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("unit/backend"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "Acme"));
}

} // namespace
} // namespace survey
