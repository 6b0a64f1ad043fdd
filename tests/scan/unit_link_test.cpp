/*
 * Checks how a scan reaches the unit: leave the current Wi-Fi network, join the unit's, wait,
 * probe it over HTTP and hand the radio back. The fixture builds a ScanServices over fakes, and
 * the tests pass it to checkUnit, or to joinUnitNetwork or probeUnit for one stage alone. The fake
 * radio and the fake pause write to one shared log, so a test can compare the order of calls and
 * waits, while the HTTP requests go to test servers. Fixture members outlive each ScanServices, so
 * tests that loop over cases clear the log, streams and messages they read again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "http_test_server.h"
#include "scan/embedded_unit.h"
#include "scan/http_probe.h"
#include "scan/unit_link.h"
#include "scan/wifi/simulated_wifi.h"
#include "scan/wifi/wifi_backend.h"
#include "support/fake_form.h"

namespace survey {
namespace {

using namespace std::chrono_literals;
using testing::FakeForm;
using testing::httpReply;
using testing::TestHttpServer;

/// One log for the wireless calls and the pauses, so their interleaving shows.
using Log = std::vector<std::string>;

// Scripted radio: each call is logged and then answered from the public fields, which a test sets
// beforehand. It keeps no connection state, so connect and disconnect change neither active nor
// stateAfterDisconnect.
class RecordingWifi final : public WifiControl {
public:
    explicit RecordingWifi(Log& log) : log_(log) {}

    // Two interfaces, so the expected logs also show that the first one found is used: dev/wlan1
    // appears in none of them.
    std::vector<WirelessInterface> found{{"dev/wlan0", "wlan0"}, {"dev/wlan1", "wlan1"}};
    std::vector<StoredProfile> stored{{"conn/home", "Home"}};
    std::optional<StoredProfile> active = StoredProfile{"conn/home", "Home"};
    InterfaceState stateAfterDisconnect = InterfaceState::Disconnected;
    std::string refuse; // the operation that throws, if any
    std::vector<NetworkProfile> added;
    int joinsAfter = 0; // how many times joined answers false first; negative: always

    std::vector<WirelessInterface> interfaces() override {
        record("interfaces");
        return found;
    }
    std::vector<StoredProfile> storedProfiles(const WirelessInterface& iface) override {
        record("storedProfiles " + iface.id);
        return stored;
    }
    void disconnect(const WirelessInterface& iface) override { record("disconnect " + iface.id); }
    InterfaceState state(const WirelessInterface& iface) override {
        record("state " + iface.id);
        return stateAfterDisconnect;
    }
    // Logs first, so a refused call throws before added or stored change. The new profile's id is
    // derived from the ssid, as in conn/Zentrovik3D, and the profile stays in stored, where the
    // next storedProfiles call reports it.
    StoredProfile addProfile(const WirelessInterface& iface, const NetworkProfile& profile) override {
        record("addProfile " + iface.id + " " + profile.ssid);
        added.push_back(profile);
        stored.push_back({"conn/" + profile.ssid, profile.ssid});
        return stored.back();
    }
    void connect(const WirelessInterface& iface, const StoredProfile& profile) override {
        record("connect " + iface.id + " " + profile.id);
    }
    std::optional<StoredProfile> activeProfile(const WirelessInterface& iface) override {
        record("activeProfile " + iface.id);
        return active;
    }
    void handBack(const WirelessInterface& iface, const StoredProfile& profile) override {
        record("handBack " + iface.id + " " + profile.id);
    }
    // Ignores the time limit and answers at once. With joinsAfter at 2 the answers are false,
    // false, then true from there on, because the count stops at 0; a negative count is never
    // changed and so stays false.
    bool joined(const WirelessInterface& iface, const StoredProfile& profile,
                std::chrono::milliseconds) override {
        record("joined " + iface.id + " " + profile.id);
        if (joinsAfter <= 0)
            return joinsAfter == 0;
        --joinsAfter;
        return false;
    }

private:
    // The call is logged before it may throw, so a refused call is still the last entry at that
    // moment.
    void record(const std::string& call) {
        log_.push_back(call);
        // Matches at the start of the entry only, so refusing "connect" leaves "disconnect
        // dev/wlan0" alone. An empty refuse is a prefix of any text, hence the second condition.
        if (call.rfind(refuse, 0) == 0 && !refuse.empty())
            throw std::runtime_error(refuse + " refused by the platform");
    }
    Log& log_;
};

// Logs the length of a wait and returns at once, so a scan with a 30 s join pause runs without the
// delay.
class LoggingPause final : public Pause {
public:
    explicit LoggingPause(Log& log) : log_(log) {}
    void wait(std::chrono::milliseconds duration) override {
        log_.push_back("pause " + std::to_string(duration.count()));
    }

private:
    Log& log_;
};

// Keeps the step texts in order and drops operator prompts and warnings; the warnings checked here
// are read from the warnings stream instead.
class RecordingProgress final : public Progress {
public:
    std::vector<std::string> steps;
    void step(const std::string& words) override { steps.push_back(words); }
    void operatorTurn(const std::string&) override {}
    void warn(const std::string&) override {}
};

// Holds the fakes and the streams a scan writes to. Tests change the fields first and then call
// services, which ties them together for one scan.
class UnitLink : public ::testing::Test {
protected:
    UnitLink() {
        // A key is set by default because the link setup used here demands one; tests about a
        // missing key reset it.
        settings_.unitKey = "40930017";
        settings_.probeTimeoutSeconds = 2.0;
    }

    // Leaves the pauses, the join wait and the key requirement at their defaults, so a test
    // overrides them on the returned object. The link state and the streams are passed by pointer
    // to fixture members, which lets a test read them after checkUnit has returned or thrown.
    ScanServices services(const std::string& address) {
        ScanServices s{settings_, wifi_, pause_, random_, clock_, out_, false};
        s.unit.address = address;
        s.unitLink = &link_;
        s.warnings = &warnings_;
        s.notices = &notices_;
        s.progress = &progress_;
        return s;
    }

    /// The waits made after the connect, in order.
    std::vector<long> waitsAfterTheConnect() const {
        std::vector<long> waits;
        // The trailing space and the match at position 0 keep "disconnect" out, so the pause after
        // the disconnect is not counted. Only the first connect is found, so the log must be
        // cleared between cases. Without a connect the result is empty.
        const auto connect = std::find_if(
            log_.begin(), log_.end(), [](const std::string& call) { return call.rfind("connect ", 0) == 0; });
        for (auto call = connect; call != log_.end(); ++call)
            if (call->rfind("pause ", 0) == 0)
                waits.push_back(std::stol(call->substr(6)));
        return waits;
    }

    // Declared before wifi_ and pause_, which hold references to it, so it is built before them
    // and destroyed after them.
    Log log_;
    Settings settings_;
    RecordingWifi wifi_{log_};
    LoggingPause pause_{log_};
    SystemRandomInts random_{1};
    SystemClock clock_;
    std::ostringstream out_;
    std::ostringstream warnings_;
    std::ostringstream notices_;
    RecordingProgress progress_;
    FakeForm form_;
    UnitLinkState link_;
};

// Pins the whole sequence of a successful scan with the default pauses of 1 s after the disconnect
// and 30 s after the connect.
TEST_F(UnitLink, JoinsWaitsAndProbesInOrder) {
    EmbeddedUnit unit;
    ScanServices s = services(unit.address());
    checkUnit(form_, s);

    // The active profile is read before the disconnect, while there still is a network to note for
    // the hand-back. Because the whole log is compared, this also shows that a fixed wait never
    // asks joined.
    const Log expected{"interfaces",
                       "storedProfiles dev/wlan0",
                       "activeProfile dev/wlan0",
                       "disconnect dev/wlan0",
                       "pause 1000",
                       "state dev/wlan0",
                       "addProfile dev/wlan0 Zentrovik3D",
                       "connect dev/wlan0 conn/Zentrovik3D",
                       "pause 30000",
                       "handBack dev/wlan0 conn/home"};
    EXPECT_EQ(log_, expected);
    ASSERT_EQ(wifi_.added.size(), 1u);
    const NetworkProfile& profile = wifi_.added.front();
    EXPECT_EQ(profile.ssid, "Zentrovik3D");
    EXPECT_EQ(profile.authentication, "open");
    EXPECT_EQ(profile.keyManagement, std::vector<std::string>{"WPA2PSK"});
    EXPECT_EQ(profile.cipher, "CCMP");
    EXPECT_EQ(profile.key, "40930017");

    EXPECT_EQ(out_.str(), "the value of n is:  b'OK'\n");
    EXPECT_TRUE(form_.messages.empty());
    EXPECT_EQ(notices_.str(), "");
    ASSERT_TRUE(link_.iface.has_value());
    EXPECT_EQ(link_.iface->id, "dev/wlan0");
    // The list was taken before addProfile ran, so it holds one entry although the fake now stores
    // two.
    ASSERT_EQ(link_.profilesBefore.size(), 1u);
    EXPECT_EQ(link_.profilesBefore.front().id, "conn/home");
}

// Calls joinUnitNetwork directly, which neither probes nor hands back: a pass therefore ends the
// log with the join pause, and a failure ends it with the state query. The address is never
// contacted.
TEST_F(UnitLink, OnlyDisconnectedOrInactivePassTheStateCheck) {
    struct Case {
        InterfaceState state;
        bool passes;
    };
    for (const Case c : {Case{InterfaceState::Disconnected, true}, Case{InterfaceState::Inactive, true},
                         Case{InterfaceState::Other, false}}) {
        SCOPED_TRACE(static_cast<int>(c.state));
        log_.clear();
        wifi_.stateAfterDisconnect = c.state;
        ScanServices s = services("http://unused/");
        if (c.passes) {
            joinUnitNetwork("Zentrovik3D", s);
            EXPECT_EQ(log_.back(), "pause 30000");
        } else {
            EXPECT_THROW(joinUnitNetwork("Zentrovik3D", s), std::runtime_error);
            EXPECT_EQ(log_.back(), "state dev/wlan0");
        }
    }
    EXPECT_TRUE(form_.messages.empty());
}

// The label message belongs to a failed probe. A join that fails earlier only throws, with no
// profile added and nothing printed.
TEST_F(UnitLink, StillConnectedAfterThePauseFailsWithoutALabelMessage) {
    EmbeddedUnit unit;
    wifi_.stateAfterDisconnect = InterfaceState::Other;
    ScanServices s = services(unit.address());
    EXPECT_THROW(checkUnit(form_, s), std::runtime_error);
    EXPECT_TRUE(form_.messages.empty());
    EXPECT_TRUE(out_.str().empty());
    EXPECT_TRUE(wifi_.added.empty());
}

TEST_F(UnitLink, NoWirelessInterfaceFailsBeforeAnyPause) {
    EmbeddedUnit unit;
    wifi_.found.clear();
    // A leftover from an earlier scan; it must be gone after the failure, so that the link state
    // does not name an interface that was not found this time.
    link_.iface = WirelessInterface{"dev/old", "old"};
    ScanServices s = services(unit.address());
    EXPECT_THROW(checkUnit(form_, s), std::runtime_error);
    // Nothing was disconnected, so there is no hand-back either.
    EXPECT_EQ(log_, Log{"interfaces"});
    EXPECT_TRUE(form_.messages.empty());
    EXPECT_FALSE(link_.iface.has_value());
}

TEST_F(UnitLink, ARefusedWirelessStepEndsTheLinkWithoutALabelMessage) {
    EmbeddedUnit unit;
    // activeProfile is missing from this list because its refusal is only a warning and does not
    // end the scan.
    for (const char* step : {"storedProfiles", "disconnect", "state", "addProfile", "connect"}) {
        SCOPED_TRACE(step);
        log_.clear();
        wifi_.refuse = step;
        ScanServices s = services(unit.address());
        EXPECT_THROW(checkUnit(form_, s), std::runtime_error);
        // Finds the first matching entry, which is the refused call itself only because the log is
        // cleared for each step.
        const auto refused = std::find_if(log_.begin(), log_.end(),
                                          [&](const std::string& call) { return call.rfind(step, 0) == 0; });
        ASSERT_NE(refused, log_.end());
        // Once the interface was asked to leave its network, it goes back to it even though the link failed.
        const bool left = std::string(step) != "storedProfiles";
        // A refused disconnect counts as having left: the hand-back is made from that step on.
        // Only a refused storedProfiles leaves the refused call as the last entry.
        EXPECT_EQ(log_.back() == "handBack dev/wlan0 conn/home", left) << log_.back();
        EXPECT_EQ(std::next(refused) == log_.end(), !left);
    }
    EXPECT_TRUE(form_.messages.empty());
    EXPECT_TRUE(out_.str().empty());
}

// Both checks come before even the interface query, so a misconfigured scan leaves the computer on
// its network.
TEST_F(UnitLink, MissingKeyOrAddressFailsBeforeTheRadioIsTouched) {
    EmbeddedUnit unit;
    settings_.unitKey.reset();
    ScanServices s = services(unit.address());
    try {
        checkUnit(form_, s);
        ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& error) {
        // The message has to name the setting, so the operator can tell what to fill in.
        EXPECT_NE(std::string(error.what()).find("unit/key"), std::string::npos) << error.what();
    }
    ScanServices noAddress = services("");
    // The key is still unset here, so the requirement is lifted to make the missing address the
    // only possible cause of the failure.
    noAddress.unit.keyRequired = false;
    EXPECT_THROW(checkUnit(form_, noAddress), std::runtime_error);
    EXPECT_TRUE(log_.empty());
    EXPECT_TRUE(form_.messages.empty());
}

// Starts from the same unset key as the test above; keyRequired alone decides between a failure
// and a join.
TEST_F(UnitLink, WithoutARequiredKeyTheProfileCarriesAnEmptyKey) {
    EmbeddedUnit unit;
    settings_.unitKey.reset();
    ScanServices s = services(unit.address());
    s.unit.keyRequired = false;
    checkUnit(form_, s);
    ASSERT_EQ(wifi_.added.size(), 1u);
    EXPECT_EQ(wifi_.added.front().key, "");
}

TEST_F(UnitLink, AFailedProbeShowsTheLabelMessageAndThrowsItsCause) {
    TestHttpServer notFound(httpReply("404 Not Found", "nothing here"));
    // One address answers with an error status and the other refuses the connection; both must end
    // in the same message and a ProbeError naming the address.
    for (const std::string& url : {notFound.url(), TestHttpServer::closedPortUrl()}) {
        SCOPED_TRACE(url);
        form_.messages.clear();
        ScanServices s = services(url);
        try {
            checkUnit(form_, s);
            ADD_FAILURE() << "no failure";
        } catch (const ProbeError& error) {
            EXPECT_NE(std::string(error.what()).find(url), std::string::npos) << error.what();
        }
        EXPECT_EQ(form_.messages, std::vector<std::string>{"Sensor 1 Connection Error"});
        EXPECT_EQ(log_.back(), "handBack dev/wlan0 conn/home");
        // The log is not cleared between the two addresses, so only its last two entries are
        // compared: the full join pause, then the hand-back, which happens even though the probe
        // failed.
        EXPECT_EQ(log_[log_.size() - 2], "pause 30000");
    }
    EXPECT_TRUE(out_.str().empty());
    EXPECT_EQ(out_.str().find("40930017"), std::string::npos);
}

// The unit answers the fifth probe: the first two find the interface not yet on the unit's network, the next
// two get no reply. The wait ends at the answer, and only the answer is printed.
TEST_F(UnitLink, UntilAnswerGoesOnAtTheFirstAnswer) {
    TestHttpServer unit(httpReply("200 OK", "OK"), testing::ServerBehaviour::Reply, {0ms, 2});
    wifi_.joinsAfter = 2;
    ScanServices s = services(unit.url());
    s.unit.joinWait = JoinWait::UntilAnswer;
    checkUnit(form_, s);

    // Of the five times joined is asked, the first two answer false and send no request, which
    // leaves three requests.
    EXPECT_EQ(unit.requests(), 3);
    EXPECT_EQ(std::count(log_.begin(), log_.end(), "joined dev/wlan0 conn/Zentrovik3D"), 5);
    const std::vector<long> waits = waitsAfterTheConnect();
    // Five attempts have four waits between them, and four waits of about a second give the 4 s
    // reported below.
    ASSERT_EQ(waits.size(), 4u);
    for (const long wait : waits) {
        // A range and not exactly 1000, so a wait may come out a little shorter than a second but
        // never longer.
        EXPECT_GT(wait, 900);
        EXPECT_LE(wait, 1000);
    }
    EXPECT_EQ(log_.back(), "handBack dev/wlan0 conn/home");
    EXPECT_EQ(out_.str(), "the value of n is:  b'OK'\n");
    EXPECT_TRUE(form_.messages.empty());
    EXPECT_EQ(notices_.str(), "survey-form: the unit answered after 4 s\n");
    const auto waiting = std::find(progress_.steps.begin(), progress_.steps.end(), "Waiting for the unit");
    // Both assertions guard the dereference below against an end iterator.
    ASSERT_NE(waiting, progress_.steps.end());
    ASSERT_NE(std::next(waiting), progress_.steps.end());
    EXPECT_EQ(*std::next(waiting), "the unit answered after 4 s");
    // The probing is part of the wait in this mode, so the separate step is not announced.
    EXPECT_EQ(std::count(progress_.steps.begin(), progress_.steps.end(), "Probing the unit…"), 0);
}

// Without an answer the wait is the whole join pause and the scan fails as after a fixed wait; an answer
// that does not pass ends the wait at once and fails as it would after a fixed wait.
TEST_F(UnitLink, UntilAnswerFailsAsAFixedWaitDoes) {
    TestHttpServer overheated(httpReply("500 Internal Server Error", "overheated"));
    TestHttpServer notUtf8(httpReply("200 OK", "bad \xff"));
    const std::string closed = TestHttpServer::closedPortUrl();
    // joinsAfter is 0 for a network that is up at once and -1 for one that never comes up. says is
    // a part of the expected error text, and printed is the exact output, which is not empty for
    // the invalid body because a reply is printed before it is checked.
    struct Case {
        const char* what;
        std::string url;
        int joinsAfter;
        std::string says;
        bool noAnswer; // the wait is the whole pause
        const char* printed;
    };
    const Case cases[] = {
        {"nothing listens", closed, 0, "HTTP GET " + closed + " failed: ", true, ""},
        {"never on the unit's network", closed, -1,
         "the Wi-Fi connection Zentrovik3D was not up within 30 s, so the unit at " + closed +
             " was not probed",
         true, ""},
        {"status 500", overheated.url(), 0, "answered with status 500", false, ""},
        {"not UTF-8", notUtf8.url(), 0, "answered with a body that is not valid UTF-8", false,
         "the value of n is:  b'bad \\xff'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log_.clear();
        out_.str("");
        notices_.str("");
        form_.messages.clear();
        wifi_.joinsAfter = c.joinsAfter;
        ScanServices s = services(c.url);
        s.unit.joinWait = JoinWait::UntilAnswer;
        try {
            checkUnit(form_, s);
            ADD_FAILURE() << "no failure";
        } catch (const ProbeError& error) {
            const std::string what = error.what();
            EXPECT_NE(what.find(c.says), std::string::npos) << what;
            // NoAnswerError is a kind of ProbeError, so both outcomes arrive in this handler and
            // the cast tells silence from an answer that was rejected.
            EXPECT_EQ(dynamic_cast<const NoAnswerError*>(&error) != nullptr, c.noAnswer) << what;
            EXPECT_EQ(what.starts_with(unitSilentText), c.noAnswer) << what;
        }
        EXPECT_EQ(form_.messages, std::vector<std::string>{"Sensor 1 Connection Error"});
        EXPECT_EQ(out_.str(), c.printed);
        EXPECT_EQ(log_.back(), "handBack dev/wlan0 conn/home");
        const std::vector<long> waits = waitsAfterTheConnect();
        if (c.noAnswer) {
            // A 30 s pause split into waits of at most one second gives 30 of them; their sum may
            // fall slightly short of 30000 but must not exceed it.
            EXPECT_EQ(waits.size(), 30u);
            const long waited = std::accumulate(waits.begin(), waits.end(), 0L);
            EXPECT_GT(waited, 29000);
            EXPECT_LE(waited, 30000);
            EXPECT_EQ(notices_.str(), "");
        } else {
            EXPECT_TRUE(waits.empty());
            EXPECT_EQ(notices_.str(), "survey-form: the unit answered after 0 s\n");
        }
    }
    // The answer that ended the wait is also the one that is judged; a second request would show
    // here as 2.
    EXPECT_EQ(overheated.requests(), 1);
    EXPECT_EQ(notUtf8.requests(), 1);
}

// Each probe is cut to what is left of the pause: a unit that takes the connection and never replies holds
// the wait no longer than the pause, whatever the probe's own time limit.
TEST_F(UnitLink, UntilAnswerEndsWithThePauseEvenInASilentProbe) {
    TestHttpServer silent(httpReply("200 OK", "OK"), testing::ServerBehaviour::Silent);
    settings_.probeTimeoutSeconds = 20;
    // Really sleeps, unlike the logging pause, because this test measures elapsed time.
    SleepPause sleep;
    ScanServices s{settings_, wifi_, sleep, random_, clock_, out_, false};
    s.unit.address = silent.url();
    s.unit.joinPause = 1500ms;
    // Leaves the join pause as the only intended wait in the measured time.
    s.unit.disconnectPause = 0ms;
    s.unit.joinWait = JoinWait::UntilAnswer;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(checkUnit(form_, s), NoAnswerError);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, 1400ms);
    // Well below the probe's own limit of 20 s, so a probe that was not cut to the 1.5 s pause
    // would fail here.
    EXPECT_LT(took, 2500ms);
    EXPECT_EQ(silent.requests(), 1);
    EXPECT_EQ(form_.messages, std::vector<std::string>{"Sensor 1 Connection Error"});
}

// A join pause of zero leaves nothing to wait in: the unit is probed once, as after a fixed wait.
TEST_F(UnitLink, UntilAnswerWithoutAJoinPauseProbesOnce) {
    EmbeddedUnit unit;
    ScanServices s = services(unit.address());
    s.unit.joinPause = 0ms;
    s.unit.joinWait = JoinWait::UntilAnswer;
    checkUnit(form_, s);
    // With no time to wait in, the network is not asked whether it is up, and no notice about the
    // waiting time is written.
    EXPECT_EQ(std::count_if(log_.begin(), log_.end(),
                            [](const std::string& call) { return call.rfind("joined", 0) == 0; }),
              0);
    EXPECT_TRUE(waitsAfterTheConnect().empty());
    EXPECT_EQ(out_.str(), "the value of n is:  b'OK'\n");
    EXPECT_EQ(notices_.str(), "");
}

// A hand-back needs three things: the setting is on, a network was active before, and it was not
// the unit's own. With the setting off, the active network is not even read.
TEST_F(UnitLink, HandBackFollowsTheSettingAndTheNetworkItWasOn) {
    EmbeddedUnit unit;
    struct Case {
        const char* what;
        bool restore;
        std::optional<StoredProfile> active;
        bool readsActive;
        bool handsBack;
    };
    const Case cases[] = {
        {"restore_network=true", true, StoredProfile{"conn/home", "Home"}, true, true},
        {"restore_network=false keeps the unit's network", false, StoredProfile{"conn/home", "Home"}, false,
         false},
        {"on no network before", true, std::nullopt, true, false},
        {"on the unit's network before", true, StoredProfile{"conn/Zentrovik3D", "Zentrovik3D"}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log_.clear();
        settings_.restoreNetwork = c.restore;
        wifi_.active = c.active;
        ScanServices s = services(unit.address());
        checkUnit(form_, s);
        EXPECT_EQ(std::count(log_.begin(), log_.end(), "activeProfile dev/wlan0"), c.readsActive ? 1 : 0);
        EXPECT_EQ(std::count_if(log_.begin(), log_.end(),
                                [](const std::string& call) { return call.rfind("handBack", 0) == 0; }),
                  c.handsBack ? 1 : 0);
    }
    EXPECT_EQ(warnings_.str(), "");
}

// By the time the radio is handed back the probe has succeeded, so a refusal must not turn the
// scan into a failure. If the earlier network could not be read there is nothing to go back to,
// and the warning says so.
TEST_F(UnitLink, AFailedHandBackIsAWarningNotAFailure) {
    EmbeddedUnit unit;
    struct Case {
        const char* refused;
        const char* warning;
    };
    for (const Case c :
         {Case{"handBack", "survey-form: warning: the Wi-Fi could not go back to Home: handBack "
                           "refused by the platform\n"},
          Case{"activeProfile", "survey-form: warning: the Wi-Fi stays on the unit's network: the "
                                "network it was on could not be read (activeProfile refused by "
                                "the platform)\n"}}) {
        SCOPED_TRACE(c.refused);
        wifi_.refuse = c.refused;
        warnings_.str("");
        ScanServices s = services(unit.address());
        EXPECT_NO_THROW(checkUnit(form_, s));
        EXPECT_EQ(warnings_.str(), c.warning);
        // Warnings have their own stream, so the printed result stays as it is without them.
        EXPECT_EQ(out_.str().find("warning"), std::string::npos);
        out_.str("");
    }
    EXPECT_TRUE(form_.messages.empty());
}

// Calls probeUnit alone, without the radio. Each case expects the printed line, including those
// that then throw, which shows that printing comes before the check.
TEST_F(UnitLink, TheReplyIsPrintedBeforeItsUtf8IsChecked) {
    using namespace std::string_literals;
    struct Case {
        std::string body;
        std::string printed;
        bool valid;
    };
    // Bytes outside ASCII and the NUL are expected as \xNN escapes. The literal is split before
    // "e" because a hex escape takes in all following hex digits, so \x9fe would be read as one
    // escape. The s suffix keeps the NUL, where a plain literal would end at it and give an empty
    // body.
    const Case cases[] = {
        {"", "b''", true},
        {"Gr\xc3\xbc\xc3\x9f"
         "e \xe2\x82\xac \xf0\x9f\x98\x80",
         "b'Gr\\xc3\\xbc\\xc3\\x9fe \\xe2\\x82\\xac \\xf0\\x9f\\x98\\x80'", true},
        {"\0"s, "b'\\x00'", true},
        {"bad \xff", "b'bad \\xff'", false},
        {"\xc0\x80", "b'\\xc0\\x80'", false},                   // overlong NUL
        {"\xed\xa0\x80", "b'\\xed\\xa0\\x80'", false},          // a surrogate half
        {"\xf4\x90\x80\x80", "b'\\xf4\\x90\\x80\\x80'", false}, // above U+10FFFF
        {"cut \xe2\x82", "b'cut \\xe2\\x82'", false},           // truncated sequence
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printed);
        TestHttpServer server(httpReply("200 OK", c.body));
        out_.str("");
        form_.messages.clear();
        ScanServices s = services(server.url());
        if (c.valid) {
            EXPECT_TRUE(probeUnit(server.url(), form_, s));
            EXPECT_TRUE(form_.messages.empty());
        } else {
            EXPECT_THROW(probeUnit(server.url(), form_, s), ProbeError);
            EXPECT_EQ(form_.messages, std::vector<std::string>{"Sensor 1 Connection Error"});
        }
        EXPECT_EQ(out_.str(), "the value of n is:  " + c.printed + "\n");
    }
}

// Runs two scans on one simulated radio and one link state, to show what the first leaves behind
// for the second.
TEST(UnitLinkScans, EachScanAddsTheProfileAgainAndSeesTheEarlierOne) {
    Settings settings = embeddedDefaultSettings();
    SimulatedWifi wifi;
    Log log;
    LoggingPause pause(log);
    SystemRandomInts random(1);
    SystemClock clock;
    std::ostringstream out;
    FakeForm form;
    UnitLinkState link;
    EmbeddedUnit unit;
    ScanServices s{settings, wifi, pause, random, clock, out, false};
    s.unit = unitLinkSetup(settings, unit.address());
    s.unitLink = &link;

    checkUnit(form, s);
    ASSERT_EQ(link.profilesBefore.size(), 1u);
    EXPECT_EQ(link.profilesBefore.front().name, "Field Office");
    EXPECT_EQ(wifi.calls().back(), "handBack sim0 sim-profile-Field Office");
    checkUnit(form, s);
    // The list is replaced and not extended: appending would give three entries, one from the
    // first scan and two from the second.
    ASSERT_EQ(link.profilesBefore.size(), 2u);
    EXPECT_EQ(link.profilesBefore.back().name, "Zentrovik3D");
    // The first scan handed the radio back, so the second again finds the same network active and
    // returns to it.
    EXPECT_EQ(wifi.calls().back(), "handBack sim0 sim-profile-Field Office");
    EXPECT_EQ(wifi.addedProfiles().size(), 2u);
    // Two pauses per scan, one after the disconnect and one after the connect, both zero in this
    // setup.
    EXPECT_EQ(log, (Log{"pause 0", "pause 0", "pause 0", "pause 0"}));
    EXPECT_EQ(out.str(), "the value of n is:  b'OK'\nthe value of n is:  b'OK'\n");
}

// The configured pauses of 5 ms and 7 ms count for the simulated backend only; the real ones keep
// 1 s and 30 s and require a key. The join wait is taken from the settings for all three.
TEST(UnitLinkSetupTest, PausesAndKeyFollowTheBackend) {
    Settings settings;
    settings.disconnectPause = 5ms;
    settings.joinPause = 7ms;
    settings.joinWait = JoinWait::UntilAnswer;
    struct Case {
        UnitBackend backend;
        std::chrono::milliseconds disconnect;
        std::chrono::milliseconds join;
        bool keyRequired;
    };
    for (const Case c : {Case{UnitBackend::NetworkManager, 1000ms, 30000ms, true},
                         Case{UnitBackend::WindowsWlan, 1000ms, 30000ms, true},
                         Case{UnitBackend::Simulated, 5ms, 7ms, false}}) {
        SCOPED_TRACE(static_cast<int>(c.backend));
        settings.unitBackend = c.backend;
        const UnitLinkSetup setup = unitLinkSetup(settings, "http://192.168.4.1/");
        EXPECT_EQ(setup.address, "http://192.168.4.1/");
        EXPECT_EQ(setup.disconnectPause, c.disconnect);
        EXPECT_EQ(setup.joinPause, c.join);
        EXPECT_EQ(setup.keyRequired, c.keyRequired);
        EXPECT_EQ(setup.joinWait, JoinWait::UntilAnswer);
    }
    settings.unitBackend = UnitBackend::Simulated;
    // The object returned by makeWifiControl lives until the end of this statement, so the raw
    // pointer is only compared and not kept.
    EXPECT_NE(dynamic_cast<SimulatedWifi*>(makeWifiControl(settings).get()), nullptr);
}

} // namespace
} // namespace survey
