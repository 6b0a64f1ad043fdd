/*
 * Carries out the wireless control through NetworkManager's D-Bus interface on the system bus.
 * Requests go through Call, which blocks for the reply and turns error replies into exceptions;
 * property and settingsOf are thin readers on top of it. An interface's id is the object path of
 * its device and a profile's id is the object path of its stored connection, so what interfaces
 * and addProfile return can be passed straight to connect, joined and handBack. The methods share
 * just the object's own bus connection, which bus() checks before handing it out.
 */
#include "networkmanager_wifi.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QUuid>
#include <QVariantMap>

#include <algorithm>
#include <atomic>
#include <optional>
#include <stdexcept>

namespace survey {

namespace {

using ConnectionSettings = QMap<QString, QVariantMap>;

const QString service = QStringLiteral("org.freedesktop.NetworkManager");
const QString managerPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString managerInterface = QStringLiteral("org.freedesktop.NetworkManager");
const QString deviceInterface = QStringLiteral("org.freedesktop.NetworkManager.Device");
const QString settingsPath = QStringLiteral("/org/freedesktop/NetworkManager/Settings");
const QString settingsInterface = QStringLiteral("org.freedesktop.NetworkManager.Settings");
const QString connectionInterface = QStringLiteral("org.freedesktop.NetworkManager.Settings.Connection");
const QString activeInterface = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
const QString wirelessSetting = QStringLiteral("802-11-wireless");
const QString securitySetting = QStringLiteral("802-11-wireless-security");

// NetworkManager's own numbers for device types and states, which arrive as unsigned integers in
// the DeviceType and State properties.
constexpr uint deviceTypeWifi = 2;
constexpr uint deviceStateUnavailable = 20;
constexpr uint deviceStateDisconnected = 30;
constexpr uint deviceStateActivated = 100;

// Qt keeps bus connections by name: a second connectToBus with the same name returns the existing
// connection, and disconnectFromBus closes it for its other users. Counting up gives each object a
// name of its own, and the atomic keeps that true across threads.
QString newBusName() {
    static std::atomic<int> counter{0};
    return QStringLiteral("survey-networkmanager-%1").arg(counter++);
}

// One method call, put together step by step and then sent. Arguments must be added in the order
// of the method's D-Bus signature. It holds the bus by reference and must not outlive that
// connection.
class Call {
public:
    Call(QDBusConnection& bus, const QString& path, const QString& interface, const QString& method)
        : bus_(bus), message_(QDBusMessage::createMethodCall(service, path, interface, method)) {}

    Call& arg(const QVariant& value) {
        message_ << value;
        return *this;
    }

    /// Waits at most `limitMs` for the reply instead of D-Bus's default.
    Call& within(int limitMs) {
        limitMs_ = limitMs;
        return *this;
    }

    /// The reply, or nothing when NetworkManager answered with the error `tolerated`.
    std::optional<QDBusMessage> sendTolerating(const QString& tolerated) {
        // A reply that does not come within the limit is also delivered as an error message, so a
        // timeout takes the throwing path below.
        QDBusMessage reply = bus_.call(message_, QDBus::Block, limitMs_);
        if (reply.type() == QDBusMessage::ErrorMessage) {
            if (reply.errorName() == tolerated)
                return std::nullopt;
            throw std::runtime_error("NetworkManager refused " + message_.member().toStdString() + ": " +
                                     reply.errorMessage().toStdString() + " (" +
                                     reply.errorName().toStdString() + ")");
        }
        return reply;
    }

    QVariant send() {
        // No error is tolerated here: an error reply throws, so the optional holds a reply when it
        // is dereferenced. Methods that return nothing, such as Update, give an invalid QVariant.
        const auto reply = sendTolerating(QString());
        return reply->arguments().isEmpty() ? QVariant() : reply->arguments().constFirst();
    }

private:
    QDBusConnection& bus_;
    QDBusMessage message_;
    int limitMs_ = -1; // D-Bus's default
};

/// `limitMs` -1: D-Bus's default wait for the reply.
QVariant property(QDBusConnection& bus, const QString& path, const QString& interface, const QString& name,
                  int limitMs = -1) {
    const QVariant value =
        Call(bus, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"))
            .arg(interface)
            .arg(name)
            .within(limitMs)
            .send();
    // Properties.Get wraps the value in a D-Bus variant, which has to be opened before toUInt or a
    // cast to an object path can work on it.
    return qvariant_cast<QDBusVariant>(value).variant();
}

QList<QDBusObjectPath> objectPaths(const QVariant& value) {
    return qdbus_cast<QList<QDBusObjectPath>>(value);
}

// NetworkManager leaves secrets out of this reply, so a stored passphrase cannot be read back from
// the result.
ConnectionSettings settingsOf(QDBusConnection& bus, const QString& connectionPath, int limitMs = -1) {
    return qdbus_cast<ConnectionSettings>(
        Call(bus, connectionPath, connectionInterface, QStringLiteral("GetSettings")).within(limitMs).send());
}

QString connectionType(const ConnectionSettings& settings) {
    return settings.value(QStringLiteral("connection")).value(QStringLiteral("type")).toString();
}

// A missing group or key gives an empty string through QMap::value, so callers test for empty and
// need no separate lookup.
QString connectionText(const ConnectionSettings& settings, const QString& key) {
    return settings.value(QStringLiteral("connection")).value(key).toString();
}

struct StoredWifi {
    QString path;
    ConnectionSettings settings;
};

// Makes one call for the list and one more for each stored connection, wired ones included,
// because the type is found only inside the settings.
std::vector<StoredWifi> storedWifiConnections(QDBusConnection& bus) {
    std::vector<StoredWifi> stored;
    const auto paths =
        objectPaths(Call(bus, settingsPath, settingsInterface, QStringLiteral("ListConnections")).send());
    for (const QDBusObjectPath& path : paths) {
        ConnectionSettings settings = settingsOf(bus, path.path());
        if (connectionType(settings) == wirelessSetting)
            stored.push_back({path.path(), std::move(settings)});
    }
    return stored;
}

// This and the next two functions translate the profile's wording into NetworkManager's and throw
// on a value they have no translation for, so a profile is not stored with other security than was
// asked. The list must be exactly one WPA2PSK entry; a second method beside it is refused as well.
QString keyManagementFor(const NetworkProfile& profile) {
    if (profile.keyManagement != std::vector<std::string>{"WPA2PSK"})
        throw std::runtime_error("the NetworkManager backend stores WPA2-PSK profiles only");
    return QStringLiteral("wpa-psk");
}

QString cipherFor(const NetworkProfile& profile) {
    if (profile.cipher != "CCMP")
        throw std::runtime_error("the NetworkManager backend stores CCMP profiles only, not " +
                                 profile.cipher);
    return QStringLiteral("ccmp");
}

QString authenticationFor(const NetworkProfile& profile) {
    if (profile.authentication != "open")
        throw std::runtime_error("the NetworkManager backend stores open-system profiles only, not " +
                                 profile.authentication);
    return QStringLiteral("open");
}

// Builds the full set of setting groups for a stored connection. The translations run here, before
// the caller sends anything, so an unsupported profile leaves NetworkManager's store unchanged.
ConnectionSettings wifiSettings(const NetworkProfile& profile, const QString& id, const QString& uuid) {
    const QStringList cipher{cipherFor(profile)};
    ConnectionSettings settings;
    // No interface-name is given, so the profile is not tied to one device; the device is chosen
    // when the profile is activated.
    settings[QStringLiteral("connection")] = {
        {QStringLiteral("id"), id},
        {QStringLiteral("uuid"), uuid},
        {QStringLiteral("type"), wirelessSetting},
    };
    // An SSID is a string of bytes, not text, and NetworkManager expects a byte array for it.
    settings[wirelessSetting] = {
        {QStringLiteral("ssid"), QByteArray::fromStdString(profile.ssid)},
        {QStringLiteral("mode"), QStringLiteral("infrastructure")},
    };
    // The value types matter here: proto, pairwise and group are string lists in NetworkManager's
    // settings, while key-mgmt, auth-alg and psk are single strings. The proto value rsn limits
    // the profile to WPA2.
    settings[securitySetting] = {
        {QStringLiteral("key-mgmt"), keyManagementFor(profile)},
        {QStringLiteral("proto"), QStringList{QStringLiteral("rsn")}},
        {QStringLiteral("pairwise"), cipher},
        {QStringLiteral("group"), cipher},
        {QStringLiteral("auth-alg"), authenticationFor(profile)},
        {QStringLiteral("psk"), QString::fromStdString(profile.key)},
    };
    settings[QStringLiteral("ipv4")] = {{QStringLiteral("method"), QStringLiteral("auto")}};
    settings[QStringLiteral("ipv6")] = {{QStringLiteral("method"), QStringLiteral("auto")}};
    return settings;
}

} // namespace

// connection_ is opened with busName_, so busName_ must be declared before it in the class. A bus
// that cannot be reached does not throw here; bus() reports it at the first operation.
NetworkManagerWifi::NetworkManagerWifi()
    : busName_(newBusName()),
      connection_(QDBusConnection::connectToBus(QDBusConnection::SystemBus, busName_)) {
    // Qt can write the nested map into a D-Bus message only after its type is registered, and
    // addProfile sends such a map.
    qDBusRegisterMetaType<ConnectionSettings>();
}

NetworkManagerWifi::~NetworkManagerWifi() {
    QDBusConnection::disconnectFromBus(busName_);
}

QDBusConnection& NetworkManagerWifi::bus() {
    if (!connection_.isConnected())
        throw std::runtime_error("cannot reach NetworkManager on the system D-Bus: " +
                                 connection_.lastError().message().toStdString());
    return connection_;
}

std::vector<WirelessInterface> NetworkManagerWifi::interfaces() {
    QDBusConnection& dbus = bus();
    std::vector<WirelessInterface> wireless;
    for (const QDBusObjectPath& device :
         objectPaths(Call(dbus, managerPath, managerInterface, QStringLiteral("GetDevices")).send())) {
        if (property(dbus, device.path(), deviceInterface, QStringLiteral("DeviceType")).toUInt() !=
            deviceTypeWifi)
            continue;
        const QString name =
            property(dbus, device.path(), deviceInterface, QStringLiteral("Interface")).toString();
        // The description is the device's interface name, such as wlan0, and storedProfiles
        // compares it with the name a connection is bound to.
        wireless.push_back({device.path().toStdString(), name.toStdString()});
    }
    return wireless;
}

std::vector<StoredProfile> NetworkManagerWifi::storedProfiles(const WirelessInterface& iface) {
    std::vector<StoredProfile> profiles;
    for (const StoredWifi& stored : storedWifiConnections(bus())) {
        const QString boundTo = connectionText(stored.settings, QStringLiteral("interface-name"));
        // A connection without an interface-name may be used on any device and is kept; one bound
        // to another device is left out.
        if (!boundTo.isEmpty() && boundTo.toStdString() != iface.description)
            continue;
        profiles.push_back(
            {stored.path.toStdString(), connectionText(stored.settings, QStringLiteral("id")).toStdString()});
    }
    return profiles;
}

void NetworkManagerWifi::disconnect(const WirelessInterface& iface) {
    // NotActive means that the device had no connection to drop, which is the result wanted, so it
    // is not a failure. Other errors still throw.
    Call(bus(), QString::fromStdString(iface.id), deviceInterface, QStringLiteral("Disconnect"))
        .sendTolerating(QStringLiteral("org.freedesktop.NetworkManager.Device.NotActive"));
}

InterfaceState NetworkManagerWifi::state(const WirelessInterface& iface) {
    const uint state =
        property(bus(), QString::fromStdString(iface.id), deviceInterface, QStringLiteral("State")).toUInt();
    if (state == deviceStateDisconnected)
        return InterfaceState::Disconnected;
    if (state == deviceStateUnavailable)
        return InterfaceState::Inactive;
    // Covers an activated device (100) and the steps on the way up or down; the check after the
    // disconnect refuses them all.
    return InterfaceState::Other;
}

// Reuses the first stored Wi-Fi connection with the same SSID and adds a new one only if there is
// none, so repeated scans do not pile up copies.
StoredProfile NetworkManagerWifi::addProfile(const WirelessInterface&, const NetworkProfile& profile) {
    QDBusConnection& dbus = bus();
    const QByteArray ssid = QByteArray::fromStdString(profile.ssid);
    for (const StoredWifi& stored : storedWifiConnections(dbus)) {
        if (stored.settings.value(wirelessSetting).value(QStringLiteral("ssid")).toByteArray() != ssid)
            continue;
        const QString id = connectionText(stored.settings, QStringLiteral("id"));
        // Keeping the id and uuid makes this a change to the same connection rather than a new
        // identity. Update replaces the stored settings as a whole, which is why the complete set
        // is sent, key included.
        const ConnectionSettings settings =
            wifiSettings(profile, id, connectionText(stored.settings, QStringLiteral("uuid")));
        Call(dbus, stored.path, connectionInterface, QStringLiteral("Update"))
            .arg(QVariant::fromValue(settings))
            .send();
        // The unchanged path lets connectUnitNetwork recognise that the interface was already on
        // this network before the scan.
        return {stored.path.toStdString(), id.toStdString()};
    }
    const QString id = QString::fromStdString(profile.ssid);
    const ConnectionSettings settings =
        wifiSettings(profile, id, QUuid::createUuid().toString(QUuid::WithoutBraces));
    // AddConnection answers with the new connection's object path, which becomes the profile's id.
    const QVariant path = Call(dbus, settingsPath, settingsInterface, QStringLiteral("AddConnection"))
                              .arg(QVariant::fromValue(settings))
                              .send();
    return {qvariant_cast<QDBusObjectPath>(path).path().toStdString(), id.toStdString()};
}

namespace {

// Prepares the activation shared by connect and handBack, which differ only in how long they wait
// for the reply. The order is fixed by the method: connection, device, then a specific object,
// where the path / leaves the choice of access point to NetworkManager.
Call activation(QDBusConnection& bus, const WirelessInterface& iface, const StoredProfile& profile) {
    Call call(bus, managerPath, managerInterface, QStringLiteral("ActivateConnection"));
    call.arg(QVariant::fromValue(QDBusObjectPath(QString::fromStdString(profile.id))))
        .arg(QVariant::fromValue(QDBusObjectPath(QString::fromStdString(iface.id))))
        .arg(QVariant::fromValue(QDBusObjectPath(QStringLiteral("/"))));
    return call;
}

} // namespace

void NetworkManagerWifi::connect(const WirelessInterface& iface, const StoredProfile& profile) {
    // The reply says that activation has begun, not that the link is up, so callers still have to
    // wait or ask joined.
    activation(bus(), iface, profile).send();
}

// Follows two links, from the device to its active connection and from there to the stored
// connection behind it. The stored path is the one needed, since the active connection's object
// goes away once the interface leaves the network.
std::optional<StoredProfile> NetworkManagerWifi::activeProfile(const WirelessInterface& iface) {
    QDBusConnection& dbus = bus();
    // Read for the hand-back only: none of these calls may hold the scan longer than the hand-back itself.
    const QString active =
        qvariant_cast<QDBusObjectPath>(property(dbus, QString::fromStdString(iface.id), deviceInterface,
                                                QStringLiteral("ActiveConnection"), handBackLimitMs))
            .path();
    // D-Bus has no null object path, so NetworkManager uses / for none; the device is then on no
    // network.
    if (active.isEmpty() || active == QStringLiteral("/"))
        return std::nullopt;
    const QString connection =
        qvariant_cast<QDBusObjectPath>(
            property(dbus, active, activeInterface, QStringLiteral("Connection"), handBackLimitMs))
            .path();
    if (connection.isEmpty() || connection == QStringLiteral("/"))
        return std::nullopt;
    return StoredProfile{
        connection.toStdString(),
        connectionText(settingsOf(dbus, connection, handBackLimitMs), QStringLiteral("id")).toStdString()};
}

void NetworkManagerWifi::handBack(const WirelessInterface& iface, const StoredProfile& profile) {
    // Bounded because this runs at the end of the unit check, where a service that does not reply
    // would hold up the scan.
    activation(bus(), iface, profile).within(handBackLimitMs).send();
}

bool NetworkManagerWifi::joined(const WirelessInterface& iface, const StoredProfile& profile,
                                std::chrono::milliseconds limit) {
    QDBusConnection& dbus = bus();
    // One deadline covers all three reads: with a limit of 1000 ms and 300 ms spent on the first,
    // the second may wait 700 ms. The lower bound of 1 matters because Qt takes -1 as no limit for
    // the timer and as the default wait for a call.
    const QDeadlineTimer deadline(std::max<qint64>(1, limit.count()));
    const auto timeLeft = [&] { return static_cast<int>(std::max<qint64>(1, deadline.remainingTime())); };
    const QString device = QString::fromStdString(iface.id);
    if (property(dbus, device, deviceInterface, QStringLiteral("State"), timeLeft()).toUInt() !=
        deviceStateActivated)
        return false;
    const QString active =
        qvariant_cast<QDBusObjectPath>(
            property(dbus, device, deviceInterface, QStringLiteral("ActiveConnection"), timeLeft()))
            .path();
    if (active.isEmpty() || active == QStringLiteral("/"))
        return false;
    const QString connection =
        qvariant_cast<QDBusObjectPath>(
            property(dbus, active, activeInterface, QStringLiteral("Connection"), timeLeft()))
            .path();
    // An activated device may be on some other network, so the stored connection's path has to
    // match the profile that addProfile returned.
    return connection.toStdString() == profile.id;
}

} // namespace survey
