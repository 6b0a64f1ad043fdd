// How long a headless scan waits for the unit after joining its network, with each unit/join_wait.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <utility>

#include "scan/http_test_server.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace survey {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using std::chrono::milliseconds;

enum class Unit {
    Embedded, // no unit/address: the in-process simulated unit answers at once
    Late,     // a unit whose port refuses connections for the first 5 s
    Absent,   // nothing listens at unit/address
};

/// The seconds of "survey-form: the unit answered after N s" on `err`, or none when it is not there.
std::optional<int> answeredAfter(const std::string& err) {
    const std::string words = "survey-form: the unit answered after ";
    const std::size_t at = err.find(words);
    if (at == std::string::npos)
        return std::nullopt;
    return std::stoi(err.substr(at + words.size()));
}

TEST(JoinWait, TheScanGoesOnAtTheUnitsAnswerOnlyWithUntilAnswer) {
    struct Case {
        const char* what;
        std::string settings; // [unit] lines besides backend
        Unit unit;
        int status;
        milliseconds atLeast; // from the start of the program
        milliseconds under;
        std::optional<std::pair<int, int>> answeredAfterS; // least and most whole seconds, when said
    };
    const Case cases[] = {
        {"until-answer, the default pauses, the embedded unit", "join_wait=until-answer\n", Unit::Embedded, 0,
         1000ms, 2000ms, std::pair{0, 0}},
        // Seconds since the connect, which comes a moment after the program starts; probes are a second
        // apart, and a loaded machine may answer the first one that finds the unit a moment late.
        {"until-answer, the default join pause, a unit that answers after 5 s",
         "join_wait=until-answer\ndisconnect_pause_ms=0\n", Unit::Late, 0, 5000ms, 8000ms, std::pair{4, 6}},
        {"until-answer, no unit: fails when the pause is over",
         "join_wait=until-answer\ndisconnect_pause_ms=0\njoin_pause_ms=2000\n", Unit::Absent, 1, 2000ms,
         4000ms, std::nullopt},
        {"fixed: the whole pause though the unit answers at once",
         "join_wait=fixed\ndisconnect_pause_ms=0\njoin_pause_ms=3000\n", Unit::Embedded, 0, 3000ms, 6000ms,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::TempDir dir;
        std::optional<testing::TestHttpServer> late;
        std::string address;
        if (c.unit == Unit::Late) {
            late.emplace(testing::httpReply("200 OK", "OK"), testing::ServerBehaviour::Reply,
                         testing::ServerStart{5000ms, 0});
            address = "address=" + late->url() + "\n";
        } else if (c.unit == Unit::Absent) {
            address = "address=" + testing::TestHttpServer::closedPortUrl() + "\n";
        }
        std::ofstream(dir.path() / "settings.ini")
            << "[unit]\nbackend=simulated\n"
            << address << c.settings
            << "[links]\nmap_base=https://maps.example.com\nmaker_url=https://www.example.com\n";
        fs::create_directories(dir.path() / "work");

        const auto start = std::chrono::steady_clock::now();
        const testing::ProgramRun run = testing::runSurveyForm(
            dir.path() / "work",
            {"scan", "--settings", QString::fromStdString((dir.path() / "settings.ini").string()),
             "--customer", "Acme", "--depth", "300", "--seed", "3"},
            dir.path() / "config");
        const auto took = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
        const std::optional<int> said = answeredAfter(run.err);
        std::cout << c.what << ": the scan took " << took.count() << " ms"
                  << (said ? ", the unit answered after " + std::to_string(*said) + " s" : std::string())
                  << "\n";

        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_GE(took, c.atLeast);
        EXPECT_LT(took, c.under);
        ASSERT_EQ(said.has_value(), c.answeredAfterS.has_value()) << run.err;
        if (said) {
            EXPECT_GE(*said, c.answeredAfterS->first);
            EXPECT_LE(*said, c.answeredAfterS->second);
        }
        if (c.status == 0) {
            EXPECT_EQ(run.out.find("the value of n is:  b'OK'\n"), 0u) << run.out;
            EXPECT_TRUE(fs::exists(dir.path() / "work" / "Acme.zip"));
        } else {
            EXPECT_NE(run.err.find("Sensor 1 Connection Error\n"), std::string::npos) << run.err;
            EXPECT_NE(run.err.find("Profile Scan failed: The unit did not answer: is it switched on and "
                                   "within Wi-Fi range? ("),
                      std::string::npos)
                << run.err;
            EXPECT_EQ(run.out.find("the value of n is:"), std::string::npos) << run.out;
        }
    }
}

} // namespace
} // namespace survey
