#pragma once

#include <windows.h>

#include <wlanapi.h>

#include <string>
#include <vector>

#include "scan/wifi/wifi_control.h"

namespace survey {

/// The functions of the Windows WLAN service that the backend calls, as one table so that tests can put
/// recording fakes in their place.
struct WlanApi {
    decltype(&::WlanOpenHandle) openHandle;
    decltype(&::WlanCloseHandle) closeHandle;
    decltype(&::WlanEnumInterfaces) enumInterfaces;
    decltype(&::WlanGetProfileList) getProfileList;
    decltype(&::WlanDisconnect) disconnect;
    decltype(&::WlanQueryInterface) queryInterface;
    decltype(&::WlanSetProfile) setProfile;
    decltype(&::WlanGetProfile) getProfile;
    decltype(&::WlanConnect) connect;
    decltype(&::WlanFreeMemory) freeMemory;
    decltype(&::WlanReasonCodeToString) reasonCodeToString;
};

/// The table of the real functions in wlanapi.dll.
WlanApi systemWlanApi();

/// Wireless control through the Windows WLAN service ("WLAN AutoConfig"). Interfaces are named by their
/// GUID; a profile is stored under the network's SSID, replacing a stored profile of that name. Every
/// refusal becomes a std::runtime_error naming the WLAN function and carrying Windows' own error text.
class WindowsWlan : public WifiControl {
public:
    explicit WindowsWlan(WlanApi api = systemWlanApi());
    ~WindowsWlan() override;
    WindowsWlan(const WindowsWlan&) = delete;
    WindowsWlan& operator=(const WindowsWlan&) = delete;

    std::vector<WirelessInterface> interfaces() override;
    std::vector<StoredProfile> storedProfiles(const WirelessInterface& iface) override;
    void disconnect(const WirelessInterface& iface) override;
    InterfaceState state(const WirelessInterface& iface) override;
    StoredProfile addProfile(const WirelessInterface& iface, const NetworkProfile& profile) override;
    void connect(const WirelessInterface& iface, const StoredProfile& profile) override;
    /// The profile of the interface's current connection (WlanQueryInterface); none when it is not connected.
    std::optional<StoredProfile> activeProfile(const WirelessInterface& iface) override;
    /// WlanConnect with the profile, as connect: the service answers at once and associates on its own.
    void handBack(const WirelessInterface& iface, const StoredProfile& profile) override;

private:
    HANDLE session();

    WlanApi api_;
    HANDLE session_ = nullptr;
};

/// The profile XML that the WLAN service stores for `profile`: an infrastructure network joined on demand,
/// WPA2-Personal with AES (CCMP), the key as a passphrase (or as a raw key when it is 64 hex digits).
/// Throws std::runtime_error for a profile the service cannot express this way.
std::string wlanProfileXml(const NetworkProfile& profile);

/// The WLAN service's interface state, as the unit link sees it.
InterfaceState interfaceStateFromWlan(WLAN_INTERFACE_STATE state);

} // namespace survey
