#pragma once

#include <QDBusConnection>
#include <QString>

#include "scan/wifi/wifi_control.h"

namespace survey {

/// The wireless control of a Linux desktop: NetworkManager over the system D-Bus (the bus named by
/// DBUS_SYSTEM_BUS_ADDRESS when that is set). Interfaces are NetworkManager's Wi-Fi devices (id: the
/// device's object path, description: its interface name); profiles are its stored Wi-Fi connections
/// (id: the connection's object path, name: its id). Every operation throws std::runtime_error when the
/// bus cannot be reached or NetworkManager refuses the call.
class NetworkManagerWifi final : public WifiControl {
public:
    NetworkManagerWifi();
    ~NetworkManagerWifi() override;
    NetworkManagerWifi(const NetworkManagerWifi&) = delete;
    NetworkManagerWifi& operator=(const NetworkManagerWifi&) = delete;

    /// The Wi-Fi devices in the order NetworkManager lists them.
    std::vector<WirelessInterface> interfaces() override;
    /// The stored Wi-Fi connections that may be used on the device (those bound to another interface
    /// are left out).
    std::vector<StoredProfile> storedProfiles(const WirelessInterface& iface) override;
    /// Device.Disconnect; a device that is not active counts as disconnected already.
    void disconnect(const WirelessInterface& iface) override;
    /// The device state: disconnected (30) is Disconnected, unavailable (20) is Inactive, all else Other.
    InterfaceState state(const WirelessInterface& iface) override;
    /// Stores a WPA2-Personal (RSN, CCMP) connection for the profile's SSID. When a Wi-Fi connection for
    /// the same SSID is stored already, it is updated in place (keeping its id and uuid) instead of adding
    /// another one.
    StoredProfile addProfile(const WirelessInterface& iface, const NetworkProfile& profile) override;
    /// ActivateConnection of the stored connection on the device.
    void connect(const WirelessInterface& iface, const StoredProfile& profile) override;
    /// The settings connection behind the device's active connection; none when the device has none.
    /// Each call waits at most handBackLimitMs for NetworkManager's reply.
    std::optional<StoredProfile> activeProfile(const WirelessInterface& iface) override;
    /// ActivateConnection of the stored connection on the device, waiting at most handBackLimitMs for
    /// NetworkManager's reply.
    void handBack(const WirelessInterface& iface, const StoredProfile& profile) override;
    /// True when the device is activated (100: associated, with its addresses) and its active connection is
    /// the stored connection `profile`. All its calls together wait about `limit` at most.
    bool joined(const WirelessInterface& iface, const StoredProfile& profile,
                std::chrono::milliseconds limit) override;

private:
    QDBusConnection& bus();

    QString busName_;
    QDBusConnection connection_;
};

} // namespace survey
