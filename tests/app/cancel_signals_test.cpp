// A scan without a window stopped by SIGINT or SIGTERM: the scan is cancelled as the window's Cancel does it,
// the program exits with 128 + the signal, and the disk is left as a failure at that step leaves it.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include "core/file_system.h"
#include "scan/http_test_server.h"
#include "support/temp_dir.h"

namespace survey {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string settingsFor(const std::string& unitAddress, int joinPauseMs, const std::string& joinWait) {
    return "[unit]\nbackend=simulated\naddress=" + unitAddress +
           "\ndisconnect_pause_ms=0\njoin_pause_ms=" + std::to_string(joinPauseMs) +
           "\njoin_wait=" + joinWait +
           "\nprobe_timeout_s=30\n[links]\nmap_base=https://maps.example.com\n"
           "maker_url=https://maker.example.com\n";
}

// Every file below `folder` whose name marks it as a temporary of ours.
std::vector<std::string> temporaries(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().filename().string().find(".tmp-") != std::string::npos)
            found.push_back(entry.path().string());
    return found;
}

TEST(CancelSignals, ASignalCancelsTheScanWhereItStandsAndExitsWith128PlusTheSignal) {
    struct Case {
        const char* name;
        int signal;
        int joinPauseMs; // 6 s: the signal comes in the wait; 0: it comes in the probe of a silent unit
        const char* joinWait;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {"SIGINT in the wait", SIGINT, 6000, "fixed", 130,
         "Profile Scan of Acme cancelled while waiting for the unit; nothing was written"},
        {"SIGTERM in the wait", SIGTERM, 6000, "fixed", 143,
         "Profile Scan of Acme cancelled while waiting for the unit; nothing was written"},
        {"SIGINT in the probe", SIGINT, 0, "fixed", 130,
         "Profile Scan of Acme cancelled while probing the unit; nothing was written"},
        {"SIGTERM in the probe", SIGTERM, 0, "fixed", 143,
         "Profile Scan of Acme cancelled while probing the unit; nothing was written"},
        // The silent unit holds the wait's first probe: the signal comes in it.
        {"SIGINT in a probe of the until-answer wait", SIGINT, 6000, "until-answer", 130,
         "Profile Scan of Acme cancelled while waiting for the unit; nothing was written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        survey::testing::TempDir dir;
        const testing::TestHttpServer unit("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
                                           testing::ServerBehaviour::Silent);
        std::ofstream(dir.path() / "settings.ini") << settingsFor(unit.url(), c.joinPauseMs, c.joinWait);
        fs::create_directories(dir.path() / "work");
        QProcess program;
        program.setWorkingDirectory(QString::fromStdString((dir.path() / "work").string()));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString((dir.path() / "config").string()));
        program.setProcessEnvironment(environment);
        program.start(SURVEY_FORM_EXECUTABLE,
                      {"scan", "--settings", QString::fromStdString((dir.path() / "settings.ini").string()),
                       "--customer", "Acme", "--depth", "300", "--seed", "7"});
        ASSERT_TRUE(program.waitForStarted(10000));
        // Long enough to be in the wait, or in the probe that the silent unit never answers.
        std::this_thread::sleep_for(1500ms);
        ASSERT_EQ(program.state(), QProcess::Running) << program.readAllStandardError().toStdString();
        const auto sent = std::chrono::steady_clock::now();
        ::kill(static_cast<pid_t>(program.processId()), c.signal);
        ASSERT_TRUE(program.waitForFinished(10000));
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
        std::cout << c.name << ": the program ended " << took.count() << " ms after the signal\n";

        const std::string err = program.readAllStandardError().toStdString();
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "ended by the signal itself";
        EXPECT_EQ(program.exitCode(), c.status) << err;
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        EXPECT_EQ(err.find("Sensor 1 Connection Error"), std::string::npos) << err;
        EXPECT_LT(took, 2000ms);
        const fs::path work = dir.path() / "work";
        EXPECT_TRUE(fs::is_directory(work / "Acme"));
        EXPECT_TRUE(fs::is_empty(work / "Acme")) << "a file was left in the customer folder";
        EXPECT_FALSE(fs::exists(work / "Acme.zip"));
        EXPECT_TRUE(temporaries(work).empty());
        EXPECT_TRUE(ExclusiveLock::tryTake(lockFilePath(work, "Acme")).has_value()) << "the lock is held";
    }
}

} // namespace
} // namespace survey
