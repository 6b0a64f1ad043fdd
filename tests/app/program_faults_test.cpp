// How the real executable meets a hostile environment: no display, a closed standard output, no runtime
// folder, and option values outside their type.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/file_bytes.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

// Runs the real executable as a child process under adverse conditions and checks its exit status,
// its error output and what it leaves on disk. Environment changes go into a copy handed to the
// child, so the test process keeps its own. Tests that only need an edited environment go through
// runWith; the signal test drives QProcess itself because it must act while the scan runs; the
// closed-pipe test uses posix_spawn to control the child's descriptors and signal handling. The
// others use the shared runSurveyForm helper.
extern char** environ;

namespace survey {
namespace {

namespace fs = std::filesystem;

// A result nobody filled in reads as a crash with status -1, so it cannot pass for a good run.
struct Finished {
    bool crashed = true;
    int status = -1;
    std::string err;
};

/// Runs the program in `folder` with `environment`; no settings file of the machine's user is read.
Finished runWith(const fs::path& folder, const QStringList& arguments, QProcessEnvironment environment) {
    // `environment` is a by-value copy, so this replaces any inherited value for the child alone.
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString((folder / "config").string()));
    QProcess process;
    process.setWorkingDirectory(QString::fromStdString(folder.string()));
    process.setProcessEnvironment(environment);
    process.start(SURVEY_FORM_EXECUTABLE, arguments);
    // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and
    // this function must return one.
    EXPECT_TRUE(process.waitForFinished(60000));
    Finished run;
    // Qt gives the exit code a meaning only after a normal exit, so callers check `crashed` as
    // well as `status`.
    run.crashed = process.exitStatus() != QProcess::NormalExit;
    run.status = process.exitCode();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

TEST(ProgramFaults, TheWindowWithoutADisplayPointsToTheScanCommand) {
    testing::TempDir dir;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM goes too: an inherited value such as offscreen would let the window open
    // with no display at all.
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(variable);
    const Finished run = runWith(dir.path(), {}, environment);
    EXPECT_FALSE(run.crashed) << run.err;
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("the form window needs a display"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("survey-form scan"), std::string::npos) << run.err;
    // Qt's own message about a missing platform plugin suggests reinstalling the application; its
    // absence shows that the program spoke up before Qt did.
    EXPECT_EQ(run.err.find("Reinstalling"), std::string::npos) << run.err;
}

TEST(ProgramFaults, AScanWithoutARuntimeFolderNeedsNoneAndSaysNothingOfIt) {
    testing::TempDir dir;
    fs::create_directories(dir.path() / "tmp");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("XDG_RUNTIME_DIR");
    environment.insert("TMPDIR", QString::fromStdString((dir.path() / "tmp").string()));
    const Finished run = runWith(dir.path(), {"scan", "--customer", "Acme", "--depth", "300"}, environment);
    EXPECT_FALSE(run.crashed);
    EXPECT_EQ(run.status, 0) << run.err;
    // Qt prints a warning naming this variable when it has to choose a runtime folder itself.
    EXPECT_EQ(run.err.find("XDG_RUNTIME_DIR"), std::string::npos) << run.err;
    EXPECT_TRUE(fs::is_empty(dir.path() / "tmp")) << "a runtime folder was left in the temporary folder";
}

// A scan ended from outside by a signal that can be caught removes its stand-in runtime folder on its way.
TEST(ProgramFaults, AScanEndedBySignalLeavesNoRuntimeFolderBehind) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(::strsignal(signal));
        testing::TempDir dir;
        fs::create_directories(dir.path() / "tmp");
        // The long join pause is there to keep the scan busy while the test finds it and sends the
        // signal.
        testing::writeFile(dir.path() / "slow.ini",
                           "[unit]\nbackend=simulated\ndisconnect_pause_ms=0\njoin_pause_ms=30000\n"
                           "[links]\nmap_base=https://maps.example.com\nmaker_url=https://www.example.com\n");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("XDG_RUNTIME_DIR");
        environment.insert("TMPDIR", QString::fromStdString((dir.path() / "tmp").string()));
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString((dir.path() / "config").string()));
        QProcess scan;
        scan.setWorkingDirectory(QString::fromStdString(dir.path().string()));
        scan.setProcessEnvironment(environment);
        scan.start(SURVEY_FORM_EXECUTABLE, {"scan", "--customer", "Acme", "--depth", "300", "--settings",
                                            QString::fromStdString((dir.path() / "slow.ini").string())});
        ASSERT_TRUE(scan.waitForStarted());
        // The scan is in its unit wait once the customer folder is there.
        for (int waited = 0; waited < 3000 && !fs::exists(dir.path() / "Acme"); ++waited)
            ::usleep(10000);
        // The loop above gives up after 3000 polls of 10 ms, about 30 s. Signalling earlier could
        // hit the program before it has anything to clean up.
        ASSERT_TRUE(fs::exists(dir.path() / "Acme")) << "the scan did not start";
        // Without this check, the emptiness test at the end would also pass if no folder had ever
        // been made.
        ASSERT_FALSE(fs::is_empty(dir.path() / "tmp")) << "no stand-in runtime folder to clean up";

        ::kill(static_cast<pid_t>(scan.processId()), signal);
        // The cancelled scans exit by themselves with 130 for SIGINT (2) and 143 for SIGTERM (15).
        ASSERT_TRUE(scan.waitForFinished(60000));
        // SIGINT and SIGTERM cancel the scan (exit 128 + the signal); SIGHUP ends it as it would.
        if (signal == SIGHUP)
            EXPECT_EQ(scan.exitStatus(), QProcess::CrashExit)
                << "the signal did not end the scan as it would";
        else
            EXPECT_EQ(scan.exitCode(), 128 + signal) << "the signal did not cancel the scan";
        // Holds for SIGHUP as well, so the folder must be gone before that signal ends the
        // process.
        EXPECT_TRUE(fs::is_empty(dir.path() / "tmp")) << "a runtime folder was left in the temporary folder";
    }
}

// A directory is listed in no particular order; the set makes two listings comparable. Only names
// count, so changes inside existing folders go unnoticed.
std::set<std::string> rootEntries() {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator("/"))
        names.insert(entry.path().filename().string());
    return names;
}

// Qt would make its fallback runtime folder at the root of the file system when TMPDIR names no folder.
TEST(ProgramFaults, ATemporaryFolderThatIsNoFolderIsNamedAndNothingIsMadeElsewhere) {
    struct Case {
        const char* name;
        QStringList arguments;
        const char* action;
    };
    const Case cases[] = {
        {"scan", {"scan", "--customer", "Acme", "--depth", "300"}, "Profile Scan"},
        // Refused before the display is opened, so an unreachable one will do.
        {"window", {}, "Start-up"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        // Never created here, and the last check of the loop makes sure the program does not
        // create it either.
        const fs::path nowhere = dir.path() / "nowhere";
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("XDG_RUNTIME_DIR");
        environment.insert("TMPDIR", QString::fromStdString(nowhere.string()));
        // Were the display opened first, Qt's connection failure would take the place of the
        // expected TMPDIR message.
        environment.insert("DISPLAY", ":4242");
        environment.insert("QT_QPA_PLATFORM", "xcb");
        const auto rootBefore = rootEntries();
        const Finished run = runWith(dir.path(), c.arguments, environment);
        EXPECT_FALSE(run.crashed);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find(std::string(c.action) + " failed: the temporary folder TMPDIR=" +
                               nowhere.string() + " is not a usable folder"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(rootEntries(), rootBefore);
        // The scan case must fail before it makes the customer folder.
        EXPECT_FALSE(fs::exists(dir.path() / "Acme"));
        EXPECT_FALSE(fs::exists(nowhere));
    }
}

// The scan's standard output is a pipe whose reading end is already closed, as after `| head -c 10`.
TEST(ProgramFaults, AClosedStandardOutputDoesNotStopTheScan) {
    testing::TempDir dir;
    int pipeEnds[2];
    // The reading end is closed before the spawn. Otherwise the child would inherit it, the pipe
    // would still have a reader, and writes would land in its buffer instead of failing.
    ASSERT_EQ(::pipe(pipeEnds), 0);
    ::close(pipeEnds[0]);
    const std::string errFile = (dir.path() / "err.txt").string();
    const std::string config = "XDG_CONFIG_HOME=" + (dir.path() / "config").string();
    std::vector<std::string> arguments{
        SURVEY_FORM_EXECUTABLE, "scan", "--customer", "Acme", "--depth", "300"};
    // posix_spawn takes arrays of mutable char pointers that end in a null pointer. These point
    // into the strings of `arguments`, so that vector must not change before the spawn.
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // The test's own setting goes in first and the loop skips an inherited one, so the child sees
    // exactly one. rfind with position 0 matches only at the start of the entry.
    std::vector<std::string> variables{config};
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("XDG_CONFIG_HOME=", 0) != 0)
            variables.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    // The child carries out these actions in the order they were added: standard output, the error
    // file, then the change of folder.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // An ignored signal stays ignored across exec, so a parent ignoring SIGPIPE would hide a
    // program that dies of it.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE); // whatever this test process does with SIGPIPE, the program starts afresh
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // The set of default signals has no effect unless this flag is given.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t child = 0;
    // posix_spawn returns the error number itself, so 0 means success. It takes argv[0] as a path
    // and does not search PATH.
    ASSERT_EQ(posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), envp.data()), 0);
    ::close(pipeEnds[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);

    // Read only after waitpid, when the child can add nothing more.
    const std::string err = testing::readFile(errFile);
    // WEXITSTATUS below means something only after a normal exit, so a death by signal stops the
    // test here and reports which one.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << err;
    EXPECT_TRUE(fs::exists(dir.path() / "Acme.zip"));
    // The scan's files are whole, but what it printed is lost: the run says so.
    EXPECT_EQ(WEXITSTATUS(status), 1) << err;
    EXPECT_NE(err.find("survey-form: standard output could not be written"), std::string::npos) << err;
}

// Output that cannot be written fails the command that printed it, with the reason on stderr.
TEST(ProgramFaults, EveryCommandFailsWhenItsOutputIsLost) {
    const QStringList commands[] = {
        {"scan", "--customer", "Acme", "--depth", "300"},
        {"send-report", "--outbox"},
        {"--help"},
        {"--version"},
    };
    for (const QStringList& arguments : commands) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        testing::TempDir dir;
        // On Linux /dev/full opens normally but fails each write with "no space left", so here the
        // loss shows as a write error with no SIGPIPE involved.
        const testing::ProgramRun run =
            testing::runSurveyForm(dir.path(), arguments, dir.path() / "config", "/dev/full");
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find("survey-form: standard output could not be written"), std::string::npos)
            << run.err;
    }
}

TEST(ProgramFaults, SeedsOutsideTheUnsignedRangeAreUsageErrors) {
    testing::TempDir dir;
    struct Case {
        const char* seed;
        int status; // 1: accepted, and the empty form then ends the scan; 2: a usage error
    };
    // 18446744073709551615 is 2^64 - 1, the largest unsigned 64-bit value, and one more overflows.
    // -1 must not wrap round to that maximum, while +5 and 1e3 are refused for their form although
    // their values would fit.
    const Case cases[] = {
        {"0", 1}, {"18446744073709551615", 1}, {"-1", 2}, {"18446744073709551616", 2}, {"+5", 2}, {"1e3", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        const testing::ProgramRun run =
            testing::runSurveyForm(dir.path(), {"scan", "--seed", c.seed}, dir.path() / "config");
        EXPECT_EQ(run.status, c.status) << run.err;
    }
}

TEST(ProgramFaults, ScanHelpDescribesEveryEntryOption) {
    testing::TempDir dir;
    const testing::ProgramRun help =
        testing::runSurveyForm(dir.path(), {"scan", "--help"}, dir.path() / "config");
    ASSERT_EQ(help.status, 0);
    const QString text = QString::fromStdString(help.out);
    for (const char* option : {"--customer", "--surveyor", "--depth", "--lat", "--lon", "--from",
                               "--passcode", "--to", "--location", "--seed"}) {
        SCOPED_TRACE(option);
        // The option must begin a line, followed by one space, a value name in capitals, spaces,
        // and text on that same line. "  --depth METRES  Range" would match; the same line ending
        // after METRES would not, nor would a mention in the middle of a usage line.
        const QRegularExpression described(QString("\\n\\s*") + option + " [A-Z]+ +\\S");
        EXPECT_TRUE(described.match(text).hasMatch()) << help.out;
    }
}

} // namespace
} // namespace survey
