// The NetworkManager backend against python3-dbusmock's NetworkManager template, on a private D-Bus
// daemon that this test starts and names as the system bus.
#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <memory>
#include <sstream>
#include <string>

#include "http_test_server.h"
#include "scan/embedded_unit.h"
#include "scan/http_probe.h"
#include "scan/unit_link.h"
#include "scan/wifi/networkmanager_wifi.h"
#include "scan/wifi/wifi_backend.h"
#include "support/fake_form.h"
#include "support/recording_pause.h"

namespace survey {
namespace {

using ConnectionSettings = QMap<QString, QVariantMap>;

const QString nmService = QStringLiteral("org.freedesktop.NetworkManager");
const QString nmPath = QStringLiteral("/org/freedesktop/NetworkManager");
// Control interface that dbusmock adds to its objects. Tests use it to add devices, replace
// methods and read back the calls received, none of which NetworkManager's own interfaces offer.
const QString dbusMock = QStringLiteral("org.freedesktop.DBus.Mock");
const QString deviceIface = QStringLiteral("org.freedesktop.NetworkManager.Device");
const QString settingsPath = QStringLiteral("/org/freedesktop/NetworkManager/Settings");
const QString settingsIface = QStringLiteral("org.freedesktop.NetworkManager.Settings");
const QString connectionIface = QStringLiteral("org.freedesktop.NetworkManager.Settings.Connection");

// Sets the device to disconnected (30) without an active connection, as NetworkManager does on
// Device.Disconnect.
const QString disconnectCode = QStringLiteral(
    "self.Set('org.freedesktop.NetworkManager.Device', 'State', dbus.UInt32(30))\n"
    "self.Set('org.freedesktop.NetworkManager.Device', 'ActiveConnection', dbus.ObjectPath('/'))");

/// The private bus (one per test process) and a fresh NetworkManager mock on it for each test.
class MockBus {
public:
    // The mock goes first because stopMock() asks the bus whether the service name is gone, which
    // needs a running daemon.
    ~MockBus() {
        stopMock();
        if (daemon_) {
            daemon_->kill();
            daemon_->waitForFinished(5000);
        }
    }

    /// Starts the bus when needed and a new mock; returns what went wrong, or an empty text.
    std::string startFreshMock() {
        // The daemon is started on the first call and kept for later ones, so a new test costs
        // only a new mock process.
        if (!daemon_) {
            if (auto problem = startDaemon(); !problem.empty())
                return problem;
        }
        // The previous mock must have given up the service name before the polling below, or its
        // registration would be taken for that of the new mock.
        stopMock();
        mock_ = std::make_unique<QProcess>();
        // Python's error output goes to the test's own, so a template that fails to load shows its
        // reason there.
        mock_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        mock_->setStandardOutputFile(QProcess::nullDevice()); // its log of every call
        // With --system the mock connects to the address in DBUS_SYSTEM_BUS_ADDRESS, which
        // startDaemon() has put into the environment this child process inherits.
        mock_->start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--system"),
                      QStringLiteral("--template"), QStringLiteral("networkmanager")});
        if (!mock_->waitForStarted(10000))
            return "cannot start /usr/bin/python3 -m dbusmock (is python3-dbusmock installed?)";
        // A started process does not yet own its bus name, so this polls for the name, up to 200
        // times 50 ms, about 10 s in all.
        for (int i = 0; i < 200; ++i) {
            if (control().interface()->isServiceRegistered(nmService))
                return {};
            // An interpreter that has already ended, for instance because the module is missing,
            // is reported at once and not after the full wait.
            if (mock_->state() == QProcess::NotRunning)
                return "the dbusmock NetworkManager template exited at start";
            QThread::msleep(50);
        }
        return "the dbusmock NetworkManager template did not appear on the bus";
    }

    // Looks up the connection that startDaemon() registered under this name, so it is usable only
    // after that call has succeeded. Having its own name keeps the test's control calls apart from
    // Qt's shared system bus connection.
    QDBusConnection control() const { return QDBusConnection(QStringLiteral("test-control")); }

private:
    // Launches the daemon, reads its address from its standard output, exports that address as the
    // system bus and opens the control connection. Each step needs the one before it; the first
    // that fails ends the method with a text naming it.
    std::string startDaemon() {
        daemon_ = std::make_unique<QProcess>();
        // The session configuration lets an ordinary user own the NetworkManager name. With
        // --nofork the daemon remains this QProcess's child, so the destructor can kill it.
        daemon_->start(
            QStringLiteral("dbus-daemon"),
            {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!daemon_->waitForStarted(10000))
            return "cannot start dbus-daemon (is the dbus-daemon package installed?)";
        QByteArray address;
        // The address may arrive in pieces, so reading goes on until the line is complete. A wait
        // of 10 s without data, or the end of the daemon, also leaves the loop.
        while (!address.contains('\n') && daemon_->waitForReadyRead(10000))
            address += daemon_->readAllStandardOutput();
        address = address.trimmed();
        if (address.isEmpty())
            return "dbus-daemon printed no address";
        // This has to happen before the mock starts, since a child gets a copy of the environment,
        // and before this process first opens Qt's system bus connection, which is then kept and
        // shared.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", address);
        if (!QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("test-control"))
                 .isConnected())
            return "cannot connect to the private bus at " + address.toStdString();
        return {};
    }

    // Kills the mock and returns once its name has left the bus or about 2 s (100 times 20 ms)
    // have passed. Does nothing when no mock was started, as on the first call of
    // startFreshMock().
    void stopMock() {
        if (!mock_)
            return;
        mock_->kill();
        mock_->waitForFinished(5000);
        mock_.reset();
        // The connection is tested before interface() is used, because Qt returns a null interface
        // for a connection that is not open.
        for (int i = 0;
             i < 100 && control().isConnected() && control().interface()->isServiceRegistered(nmService); ++i)
            QThread::msleep(20);
    }

    std::unique_ptr<QProcess> daemon_;
    std::unique_ptr<QProcess> mock_;
};

// The bus is held through a pointer so that it is not torn down among the static objects at
// process exit. BusCleanup deletes it instead, and after that this function must not be called
// again.
MockBus& mockBus() {
    static MockBus* bus = new MockBus;
    return *bus;
}

class BusCleanup : public ::testing::Environment {
public:
    // Runs after the last test, while Qt's statics still exist. If no test has used the bus,
    // mockBus() creates an empty one here and deleting it does nothing further.
    void TearDown() override { delete &mockBus(); }
};
// The initialiser runs before main(), so the environment is registered in time for the test run.
// GoogleTest takes ownership of the object, which is why nothing here deletes it.
[[maybe_unused]] const auto* const cleanup = ::testing::AddGlobalTestEnvironment(new BusCleanup);

/// A unit link over the NetworkManager backend with a configured key, recording its pauses.
struct NetworkManagerLink {
    // The backend and the key are set before unitLinkSetup() reads the settings; the other order
    // would build the unit's setup from the defaults.
    NetworkManagerLink() {
        settings.unitBackend = UnitBackend::NetworkManager;
        settings.unitKey = "40930017";
        services.unit = unitLinkSetup(settings, "http://192.168.4.1/");
        services.unitLink = &link;
    }
    Settings settings;
    NetworkManagerWifi wifi;
    testing::RecordingPause pause;
    SystemRandomInts random{1};
    SystemClock clock;
    std::ostringstream out;
    // Stays empty unless a test points services.warnings at it, which the constructor does not do.
    std::ostringstream warnings;
    UnitLinkState link;
    // Must remain the last member: its initialiser names the others, and members are constructed
    // in the order of their declaration.
    ScanServices services{settings, wifi, pause, random, clock, out, false};
};

// Gives each test a mock without devices or connections and wraps the D-Bus calls that fill,
// change and inspect it. The helpers talk to the mock over the control connection, while the code
// under test goes through NetworkManagerWifi.
class NetworkManagerBackend : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt can send and read a map of maps over D-Bus only when the type is registered;
        // addConnection() and settingsOf() depend on this.
        qDBusRegisterMetaType<ConnectionSettings>();
        const std::string problem = mockBus().startFreshMock();
        // A fatal failure in SetUp() makes GoogleTest skip the test body, so a machine without the
        // mock reports this one text and not a row of failed calls.
        ASSERT_TRUE(problem.empty()) << problem;
    }

    // Sends one blocking call to the mock. An error reply marks the test as failed but is still
    // returned, so callers read the first argument with value(0), which gives an invalid QVariant,
    // not an out-of-range access.
    QDBusMessage call(const QString& path, const QString& iface, const QString& method,
                      const QVariantList& args = {}) {
        QDBusMessage message = QDBusMessage::createMethodCall(nmService, path, iface, method);
        message.setArguments(args);
        QDBusMessage reply = mockBus().control().call(message);
        EXPECT_NE(reply.type(), QDBusMessage::ErrorMessage)
            << method.toStdString() << ": " << reply.errorMessage().toStdString();
        return reply;
    }

    // Adds a device in the given NetworkManager state, for example 30 for disconnected or 100 for
    // activated, and returns its object path, which the backend uses as the interface id.
    QString addWifiDevice(const QString& name, uint state) {
        const QString path =
            call(nmPath, dbusMock, QStringLiteral("AddWiFiDevice"), {name + "dev", name, state})
                .arguments()
                .value(0)
                .toString();
        // Gives Disconnect a body that changes the device's properties. Code that waits for the
        // device to become disconnected can then see it happen.
        call(path, dbusMock, QStringLiteral("AddMethod"),
             {deviceIface, QStringLiteral("Disconnect"), QString(), QString(), disconnectCode});
        return path;
    }

    void addEthernetDevice(const QString& name) {
        call(nmPath, dbusMock, QStringLiteral("AddEthernetDevice"), {name + "dev", name, 100u});
    }

    // Stores a connection the way a NetworkManager client does and returns its object path, which
    // the tests compare with the ids of the backend's profiles.
    QString addConnection(const ConnectionSettings& settings) {
        const QDBusMessage reply = call(settingsPath, settingsIface, QStringLiteral("AddConnection"),
                                        {QVariant::fromValue(settings)});
        return qvariant_cast<QDBusObjectPath>(reply.arguments().value(0)).path();
    }

    // Keeps the order of the reply. Tests rely on it when they take last() as the connection added
    // most recently.
    QStringList connections() {
        const QDBusMessage reply = call(settingsPath, settingsIface, QStringLiteral("ListConnections"));
        QStringList paths;
        for (const QDBusObjectPath& path : qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().value(0)))
            paths << path.path();
        return paths;
    }

    // The nested map arrives as an undecoded QDBusArgument, so qdbus_cast, not a plain variant
    // cast, turns it into the registered map type.
    ConnectionSettings settingsOf(const QString& connection) {
        return qdbus_cast<ConnectionSettings>(
            call(connection, connectionIface, QStringLiteral("GetSettings")).arguments().value(0));
    }

    /// The argument lists of the calls of `method` that the mock object at `path` received.
    std::vector<QVariantList> callsOf(const QString& path, const QString& method) {
        // The reply is an array of structures, each a time stamp followed by the argument list,
        // and is decoded by hand. The time has to be read although it is dropped, because the
        // fields can only be taken in order.
        const QDBusArgument calls = qvariant_cast<QDBusArgument>(
            call(path, dbusMock, QStringLiteral("GetMethodCalls"), {method}).arguments().value(0));
        std::vector<QVariantList> result;
        calls.beginArray();
        while (!calls.atEnd()) {
            qulonglong time = 0;
            QVariantList args;
            calls.beginStructure();
            calls >> time >> args;
            calls.endStructure();
            result.push_back(args);
        }
        calls.endArray();
        return result;
    }

    /// The settings connection behind the device's active connection, or "/" when it has none.
    QString activeConnectionOf(const QString& device) {
        // Properties.Get returns the value inside a D-Bus variant, so two casts are needed: one to
        // open the variant and one for the object path in it.
        const auto get = [&](const QString& path, const QString& iface, const QString& name) {
            const QDBusMessage reply = call(path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                            QStringLiteral("Get"), {iface, name});
            return qvariant_cast<QDBusObjectPath>(
                       qvariant_cast<QDBusVariant>(reply.arguments().value(0)).variant())
                .path();
        };
        const QString active = get(device, deviceIface, QStringLiteral("ActiveConnection"));
        // The path "/" names no active connection, so there is no object whose Connection property
        // could be asked for.
        if (active == QStringLiteral("/"))
            return active;
        return get(active, QStringLiteral("org.freedesktop.NetworkManager.Connection.Active"),
                   QStringLiteral("Connection"));
    }

    // Activates as another NetworkManager client would. The mock logs this call too, so a test
    // that counts ActivateConnection calls must include its own.
    void activate(const QString& connection, const QString& device) {
        call(nmPath, QStringLiteral("org.freedesktop.NetworkManager"), QStringLiteral("ActivateConnection"),
             {QVariant::fromValue(QDBusObjectPath(connection)), QVariant::fromValue(QDBusObjectPath(device)),
              QVariant::fromValue(QDBusObjectPath(QStringLiteral("/")))});
    }

    // Changes the State property alone and leaves ActiveConnection as it was, which lets a test
    // vary one of the two without the other.
    void setDeviceState(const QString& device, uint state) {
        call(nmPath, dbusMock, QStringLiteral("SetProperty"),
             {device, deviceIface, QStringLiteral("State"), QVariant::fromValue(QDBusVariant(state))});
    }

    // Builds the settings of a WPA-PSK network. The key differs from the ones the tests give the
    // unit, so a key that was replaced can be told from one left untouched.
    static ConnectionSettings wifiConnection(const QString& id, const QByteArray& ssid,
                                             const QString& boundTo = {}) {
        ConnectionSettings settings;
        settings[QStringLiteral("connection")] = {
            {QStringLiteral("id"), id}, {QStringLiteral("type"), QStringLiteral("802-11-wireless")}};
        // A connection with an interface-name may be used on that device only; without the entry
        // it fits every Wi-Fi device.
        if (!boundTo.isEmpty())
            settings[QStringLiteral("connection")][QStringLiteral("interface-name")] = boundTo;
        settings[QStringLiteral("802-11-wireless")] = {{QStringLiteral("ssid"), ssid}};
        settings[QStringLiteral("802-11-wireless-security")] = {
            {QStringLiteral("key-mgmt"), QStringLiteral("wpa-psk")},
            {QStringLiteral("psk"), QStringLiteral("11111111")}};
        return settings;
    }

    static NetworkProfile unitProfile(const std::string& key) {
        return NetworkProfile{"Zentrovik3D", "open", {"WPA2PSK"}, "CCMP", key};
    }
};

// Runs a complete join and then checks both sides: what the link state remembers and what
// NetworkManager was told. The wired device comes first and a second Wi-Fi device last, so picking
// simply the first or the last device would fail.
TEST_F(NetworkManagerBackend, JoinsTheUnitThroughTheFirstWifiDevice) {
    addEthernetDevice(QStringLiteral("eth0"));
    const QString wlan0 = addWifiDevice(QStringLiteral("wlan0"), 100); // activated on another network
    addWifiDevice(QStringLiteral("wlan1"), 30);
    const QString home = addConnection(wifiConnection(QStringLiteral("Home"), "HomeNet"));
    // Bound to wlan1, so it must not be listed among the profiles of wlan0.
    addConnection(wifiConnection(QStringLiteral("Office"), "OfficeNet", QStringLiteral("wlan1")));
    ConnectionSettings wired;
    wired[QStringLiteral("connection")] = {{QStringLiteral("id"), QStringLiteral("Wired")},
                                           {QStringLiteral("type"), QStringLiteral("802-3-ethernet")}};
    addConnection(wired);

    NetworkManagerLink rig;
    joinUnitNetwork("Zentrovik3D", rig.services);
    const UnitLinkState& link = rig.link;

    ASSERT_TRUE(link.iface.has_value());
    EXPECT_EQ(link.iface->id, wlan0.toStdString());
    EXPECT_EQ(link.iface->description, "wlan0");
    // Of the three stored connections only Home counts for wlan0: Office belongs to wlan1 and
    // Wired is not a Wi-Fi connection.
    ASSERT_EQ(link.profilesBefore.size(), 1u);
    EXPECT_EQ(link.profilesBefore.front().id, home.toStdString());
    EXPECT_EQ(link.profilesBefore.front().name, "Home");
    // Comparing the whole list fixes the lengths of the pauses, their number and their order: 1 s
    // first, then 30 s.
    EXPECT_EQ(rig.pause.waits,
              (std::vector<std::chrono::milliseconds>{std::chrono::seconds(1), std::chrono::seconds(30)}));
    // The device began activated on another network, so it has to be released, and exactly once.
    EXPECT_EQ(callsOf(wlan0, QStringLiteral("Disconnect")).size(), 1u);

    const QStringList stored = connections();
    // The three connections from the setup plus the one the join added; that one is the last in
    // the list.
    ASSERT_EQ(stored.size(), 4);
    const QString added = stored.last();
    const ConnectionSettings received = settingsOf(added);
    const QVariantMap connection = received.value(QStringLiteral("connection"));
    EXPECT_EQ(connection.value(QStringLiteral("type")).toString(), "802-11-wireless");
    EXPECT_EQ(connection.value(QStringLiteral("id")).toString(), "Zentrovik3D");
    EXPECT_FALSE(connection.value(QStringLiteral("uuid")).toString().isEmpty());
    const QVariantMap wireless = received.value(QStringLiteral("802-11-wireless"));
    EXPECT_EQ(wireless.value(QStringLiteral("ssid")).toByteArray(), "Zentrovik3D");
    EXPECT_EQ(wireless.value(QStringLiteral("mode")).toString(), "infrastructure");
    const QVariantMap security = received.value(QStringLiteral("802-11-wireless-security"));
    EXPECT_EQ(security.value(QStringLiteral("key-mgmt")).toString(), "wpa-psk");
    EXPECT_EQ(security.value(QStringLiteral("auth-alg")).toString(), "open");
    // NetworkManager's word for WPA2 is "rsn". A list with this single entry keeps the older WPA
    // protocol out, as the single "ccmp" entries below keep out TKIP.
    EXPECT_EQ(security.value(QStringLiteral("proto")).toStringList(), QStringList{"rsn"});
    EXPECT_EQ(security.value(QStringLiteral("pairwise")).toStringList(), QStringList{"ccmp"});
    EXPECT_EQ(security.value(QStringLiteral("group")).toStringList(), QStringList{"ccmp"});
    EXPECT_EQ(security.value(QStringLiteral("psk")).toString(), "40930017");

    const auto activations = callsOf(nmPath, QStringLiteral("ActivateConnection"));
    // Fatal checks, since the lines below index into the list and its arguments: the connection,
    // the device and a specific object.
    ASSERT_EQ(activations.size(), 1u);
    ASSERT_EQ(activations.front().size(), 3);
    EXPECT_EQ(qvariant_cast<QDBusObjectPath>(activations.front()[0]).path(), added);
    EXPECT_EQ(qvariant_cast<QDBusObjectPath>(activations.front()[1]).path(), wlan0);
    EXPECT_EQ(rig.out.str(), "");
}

// After the probe, answered or not, the device is back on the connection that was active before the scan;
// with restore_network=false it stays on the unit's.
TEST_F(NetworkManagerBackend, TheEarlierConnectionIsActiveAgainAfterTheProbe) {
    EmbeddedUnit unit;
    struct Case {
        const char* what;
        std::string address;
        bool restore;
        bool answered;
    };
    const Case cases[] = {
        {"answered", unit.address(), true, true},
        {"unanswered", testing::TestHttpServer::closedPortUrl(), true, false},
        {"restore_network=false", unit.address(), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp() prepared a mock for the first case only. Starting over here empties the stored
        // connections and the call log, on which the exact counts below depend.
        ASSERT_EQ(mockBus().startFreshMock(), "");
        const QString wlan0 = addWifiDevice(QStringLiteral("wlan0"), 100);
        const QString home = addConnection(wifiConnection(QStringLiteral("Home"), "HomeNet"));
        // Gives the scan a connection to return to. This is also the first entry in the activation
        // log.
        activate(home, wlan0);
        ASSERT_EQ(activeConnectionOf(wlan0), home);

        NetworkManagerLink rig;
        rig.settings.restoreNetwork = c.restore;
        rig.services.unit.address = c.address;
        rig.services.warnings = &rig.warnings;
        testing::FakeForm form;
        if (c.answered)
            EXPECT_NO_THROW(checkUnit(form, rig.services));
        else
            EXPECT_THROW(checkUnit(form, rig.services), ProbeError);

        const QStringList stored = connections();
        ASSERT_EQ(stored.size(), 2);
        const QString unitConnection = stored.last();
        EXPECT_EQ(activeConnectionOf(wlan0), c.restore ? home : unitConnection);
        const auto activations = callsOf(nmPath, QStringLiteral("ActivateConnection"));
        // With restoring there are three activations: home by this test, the unit's by the scan,
        // and home again after the probe. Without it the last is absent, leaving two. Index 1 is
        // the unit's either way.
        ASSERT_EQ(activations.size(), c.restore ? 3u : 2u);
        EXPECT_EQ(qvariant_cast<QDBusObjectPath>(activations[1][0]).path(), unitConnection);
        EXPECT_EQ(rig.warnings.str(), "");
    }
}

// Being joined takes two things at once, an activated device and the right active connection. Each
// step below breaks one of them while the other holds.
TEST_F(NetworkManagerBackend, JoinedOnlyWhenTheDeviceIsActivatedWithTheGivenConnection) {
    const QString wlan0 = addWifiDevice(QStringLiteral("wlan0"), 30);
    const QString home = addConnection(wifiConnection(QStringLiteral("Home"), "HomeNet"));
    const QString unit = addConnection(wifiConnection(QStringLiteral("Zentrovik3D"), "Zentrovik3D"));
    NetworkManagerWifi wifi;
    const WirelessInterface iface{wlan0.toStdString(), "wlan0"};
    const StoredProfile unitProfile{unit.toStdString(), "Zentrovik3D"};
    const auto joined = [&] { return wifi.joined(iface, unitProfile, std::chrono::seconds(1)); };

    EXPECT_FALSE(joined()) << "no active connection";
    activate(unit, wlan0);
    EXPECT_TRUE(joined());
    // The unit's connection is still the active one here, so only the device state can make the
    // answer false.
    setDeviceState(wlan0, 70); // getting its addresses
    EXPECT_FALSE(joined());
    // Activating brings the device back from 70 to activated, so this time only the connection is
    // the wrong one.
    activate(home, wlan0);
    EXPECT_FALSE(joined()) << "activated, but on another network";
}

// With until-answer the unit is probed from the moment NetworkManager has activated the unit's connection;
// a connection that never gets there leaves the unit unprobed, and the scan fails when the pause is over.
TEST_F(NetworkManagerBackend, UntilAnswerProbesOnceTheConnectionIsActivated) {
    for (const bool activates : {true, false}) {
        SCOPED_TRACE(activates ? "activated at once" : "stays at getting its addresses");
        ASSERT_EQ(mockBus().startFreshMock(), "");
        const QString wlan0 = addWifiDevice(QStringLiteral("wlan0"), 30);
        // Replaces ActivateConnection by a version that moves the device, its second argument, to
        // state 70 and never further. The call itself succeeds, so the link can learn only from
        // the device that the join is not complete.
        if (!activates)
            call(nmPath, dbusMock, QStringLiteral("AddMethod"),
                 {QStringLiteral("org.freedesktop.NetworkManager"), QStringLiteral("ActivateConnection"),
                  QStringLiteral("ooo"), QStringLiteral("o"),
                  QStringLiteral("get_object(args[1]).Set('org.freedesktop.NetworkManager.Device', 'State', "
                                 "dbus.UInt32(70))\nret = dbus.ObjectPath('/')")});
        // A server that would answer in both cases, so its request count tells whether the unit
        // was probed at all.
        const testing::TestHttpServer unit(testing::httpReply("200 OK", "OK"));
        NetworkManagerLink rig;
        rig.services.unit.address = unit.url();
        rig.services.unit.joinWait = JoinWait::UntilAnswer;
        testing::FakeForm form;
        if (activates) {
            EXPECT_NO_THROW(checkUnit(form, rig.services));
            // A single 1 s pause: the connection is up at the first look, so no further waiting is
            // recorded.
            EXPECT_EQ(rig.pause.waits, std::vector<std::chrono::milliseconds>{std::chrono::seconds(1)});
            EXPECT_EQ(unit.requests(), 1);
            EXPECT_EQ(rig.out.str(), "the value of n is:  b'OK'\n");
        } else {
            // Written as try and catch because the text of the error is checked as well as its
            // type.
            try {
                checkUnit(form, rig.services);
                ADD_FAILURE() << "no failure";
            } catch (const NoAnswerError& error) {
                EXPECT_NE(std::string(error.what()).find("was not up within 30 s"), std::string::npos)
                    << error.what();
            }
            // The same first pause as in the other case plus thirty more, in line with the 30 s
            // named in the error.
            EXPECT_EQ(rig.pause.waits.size(), 31u);
            EXPECT_EQ(unit.requests(), 0);
            // The form shows a connection error although no request reached the server.
            EXPECT_EQ(form.messages, std::vector<std::string>{"Sensor 1 Connection Error"});
        }
    }
}

// Calls handBackNetwork() on its own against a NetworkManager that is too slow to answer, and
// checks that the caller is released early and warned.
TEST_F(NetworkManagerBackend, AHandBackThatIsNotAnsweredWarnsWithinASecond) {
    EmbeddedUnit unit;
    const QString wlan0 = addWifiDevice(QStringLiteral("wlan0"), 100);
    const QString home = addConnection(wifiConnection(QStringLiteral("Home"), "HomeNet"));
    activate(home, wlan0);
    NetworkManagerWifi wifi;
    const WirelessInterface iface{wlan0.toStdString(), "wlan0"};
    // Read while the mock still answers promptly. The profile's id is the path of the settings
    // connection, not of the active connection, and its name is the connection's id text.
    const auto before = wifi.activeProfile(iface);
    ASSERT_TRUE(before.has_value());
    EXPECT_EQ(before->id, home.toStdString());
    EXPECT_EQ(before->name, "Home");

    // From here on NetworkManager takes five seconds over every activation.
    call(nmPath, dbusMock, QStringLiteral("AddMethod"),
         {QStringLiteral("org.freedesktop.NetworkManager"), QStringLiteral("ActivateConnection"),
          QStringLiteral("ooo"), QStringLiteral("o"),
          QStringLiteral("import time\ntime.sleep(5)\nret = dbus.ObjectPath('/')")});
    NetworkManagerLink rig;
    rig.services.unit.address = unit.address();
    rig.services.warnings = &rig.warnings;
    // These three fields are set by hand so that the link looks as if the device had left Home for
    // the unit; no join has to run first.
    rig.link.left = true;
    rig.link.iface = iface;
    rig.link.networkBefore = before;
    QElapsedTimer clock;
    clock.start();
    handBackNetwork(rig.services);
    // The activation takes 5 s, so a time under 1.5 s proves that the call was given up. The half
    // second above the limit in the test's name leaves room for a busy machine.
    EXPECT_LT(clock.elapsed(), 1500);
    EXPECT_NE(rig.warnings.str().find("survey-form: warning: the Wi-Fi could not go back to Home: "),
              std::string::npos)
        << rig.warnings.str();
}

// The stored connection is found by its SSID, since its name, "Survey unit", differs from that of
// the unit's network.
TEST_F(NetworkManagerBackend, AStoredConnectionForTheSameSsidIsUpdatedInPlace) {
    const QString wlan0 = addWifiDevice(QStringLiteral("wlan0"), 30);
    const QString earlier = addConnection(wifiConnection(QStringLiteral("Survey unit"), "Zentrovik3D"));
    // Kept for comparison after each update: the connection has to retain its identity, not merely
    // its path.
    const QString earlierUuid =
        settingsOf(earlier).value(QStringLiteral("connection")).value(QStringLiteral("uuid")).toString();
    NetworkManagerWifi wifi;
    const WirelessInterface iface{wlan0.toStdString(), "wlan0"};

    // The first round replaces the key from wifiConnection(), the second the key written by the
    // first, so an update also works on the backend's own result.
    for (const std::string key : {"40930017", "55501234"}) {
        SCOPED_TRACE(key);
        const StoredProfile stored = wifi.addProfile(iface, unitProfile(key));
        EXPECT_EQ(stored.id, earlier.toStdString());
        EXPECT_EQ(stored.name, "Survey unit");
        EXPECT_EQ(connections(), QStringList{earlier});
        const ConnectionSettings now = settingsOf(earlier);
        EXPECT_EQ(
            now.value(QStringLiteral("802-11-wireless-security")).value(QStringLiteral("psk")).toString(),
            QString::fromStdString(key));
        EXPECT_EQ(now.value(QStringLiteral("connection")).value(QStringLiteral("uuid")).toString(),
                  earlierUuid);
        EXPECT_EQ(now.value(QStringLiteral("connection")).value(QStringLiteral("id")).toString(),
                  "Survey unit");
    }
    // One Update call for each key; together with the unchanged list above, this shows that
    // nothing was deleted and added again.
    EXPECT_EQ(callsOf(earlier, QStringLiteral("Update")).size(), 2u);
}

// The wired device makes sure that the backend looks at the kind of device and not merely at
// whether one exists. The failure must leave no pause and no stored connection behind.
TEST_F(NetworkManagerBackend, NoWifiDeviceEndsTheLinkBeforeAnyPause) {
    addEthernetDevice(QStringLiteral("eth0"));
    NetworkManagerLink rig;

    EXPECT_TRUE(rig.wifi.interfaces().empty());
    try {
        joinUnitNetwork("Zentrovik3D", rig.services);
        ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("no wireless interface"), std::string::npos) << error.what();
    }
    EXPECT_TRUE(rig.pause.waits.empty());
    EXPECT_EQ(connections().size(), 0);
}

// Only 30 and 20 have an interface state of their own; the other numbers in the table, activated
// (100) included, give Other.
TEST_F(NetworkManagerBackend, DeviceStatesMapToDisconnectedInactiveOrOther) {
    const QString wlan0 = addWifiDevice(QStringLiteral("wlan0"), 100);
    NetworkManagerWifi wifi;
    const WirelessInterface iface{wlan0.toStdString(), "wlan0"};
    struct Case {
        uint nmState;
        InterfaceState state;
    };
    const Case cases[] = {
        {30, InterfaceState::Disconnected}, {20, InterfaceState::Inactive}, {10, InterfaceState::Other},
        {100, InterfaceState::Other},       {110, InterfaceState::Other},   {40, InterfaceState::Other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nmState);
        // One device and one backend object serve all cases, so a state remembered from the
        // previous case would show up as a mismatch.
        setDeviceState(wlan0, c.nmState);
        EXPECT_EQ(wifi.state(iface), c.state);
    }
}

TEST_F(NetworkManagerBackend, DisconnectAcceptsAnInactiveDeviceAndReportsOtherRefusals) {
    const QString wlan0 = addWifiDevice(QStringLiteral("wlan0"), 30);
    NetworkManagerWifi wifi;
    const WirelessInterface iface{wlan0.toStdString(), "wlan0"};
    // Each call replaces the device's Disconnect by one that fails under the given D-Bus error
    // name. The message is "refused" both times, so the backend can tell the cases apart by the
    // name alone.
    const auto refuseWith = [&](const QString& errorName) {
        call(wlan0, dbusMock, QStringLiteral("AddMethod"),
             {deviceIface, QStringLiteral("Disconnect"), QString(), QString(),
              QStringLiteral("raise dbus.exceptions.DBusException('refused', name='%1')").arg(errorName)});
    };
    // NotActive means there is nothing to disconnect, which is the condition the caller wants, so
    // it does not count as a failure.
    refuseWith(QStringLiteral("org.freedesktop.NetworkManager.Device.NotActive"));
    EXPECT_NO_THROW(wifi.disconnect(iface));
    refuseWith(QStringLiteral("org.freedesktop.NetworkManager.PermissionDenied"));
    EXPECT_THROW(wifi.disconnect(iface), std::runtime_error);
}

} // namespace
} // namespace survey
