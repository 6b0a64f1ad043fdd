#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace survey::testing {

/// How a run of the program ended.
struct ProgramRun {
    int status = -1; // exit status; -1 when the program crashed or did not finish
    std::string out;
    std::string err;
};

/// Runs the survey-form executable (`program`, by default the one built) in `workingFolder` with `arguments`.
/// XDG_CONFIG_HOME points at `configHome` and XDG_STATE_HOME at its subfolder "state", so no settings file
/// and no state (such as the outbox) of the machine's user is read or touched. Standard output goes to
/// `standardOutput` when given (such as /dev/full), and `out` is empty then.
inline ProgramRun runSurveyForm(const std::filesystem::path& workingFolder, const QStringList& arguments,
                                const std::filesystem::path& configHome,
                                const std::optional<std::filesystem::path>& standardOutput = std::nullopt,
                                const std::filesystem::path& program = SURVEY_FORM_EXECUTABLE) {
    QProcess process;
    if (standardOutput)
        process.setStandardOutputFile(QString::fromStdString(standardOutput->string()));
    process.setWorkingDirectory(QString::fromStdString(workingFolder.string()));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString(configHome.string()));
    environment.insert("XDG_STATE_HOME", QString::fromStdString((configHome / "state").string()));
    process.setProcessEnvironment(environment);
    process.start(QString::fromStdString(program.string()), arguments);
    const bool finished = process.waitForFinished(60000);
    EXPECT_TRUE(finished) << "survey-form did not finish";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "survey-form crashed";
    ProgramRun run;
    if (finished && process.exitStatus() == QProcess::NormalExit)
        run.status = process.exitCode();
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

} // namespace survey::testing
