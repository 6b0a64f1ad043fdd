#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace survey {

/// A wireless network interface as the platform names it.
struct WirelessInterface {
    std::string id;          // platform handle (a D-Bus object path, a device name ...)
    std::string description; // human-readable name
};

/// A network profile to be stored for an interface.
struct NetworkProfile {
    std::string ssid;
    std::string authentication;             // "open"
    std::vector<std::string> keyManagement; // {"WPA2PSK"}
    std::string cipher;                     // "CCMP"
    std::string key;                        // pre-shared key; never printed
};

/// A profile as stored by the platform.
struct StoredProfile {
    std::string id;   // platform handle
    std::string name; // display name, usually the SSID
};

/// The longest a hand-back may hold the scan.
inline constexpr int handBackLimitMs = 1000;

enum class InterfaceState { Disconnected, Inactive, Other };

/// The wireless operations the unit link needs. Each throws std::runtime_error when the platform refuses.
class WifiControl {
public:
    virtual ~WifiControl() = default;
    /// The machine's wireless interfaces, in the platform's order.
    virtual std::vector<WirelessInterface> interfaces() = 0;
    /// The profiles stored for the interface.
    virtual std::vector<StoredProfile> storedProfiles(const WirelessInterface& iface) = 0;
    /// Asks the interface to leave its network.
    virtual void disconnect(const WirelessInterface& iface) = 0;
    /// The interface's connection state.
    virtual InterfaceState state(const WirelessInterface& iface) = 0;
    /// Stores the profile for the interface and returns the stored profile.
    virtual StoredProfile addProfile(const WirelessInterface& iface, const NetworkProfile& profile) = 0;
    /// Starts association with the stored profile's network.
    virtual void connect(const WirelessInterface& iface, const StoredProfile& profile) = 0;
    /// The stored profile the interface is connected with now; none when it is on no network.
    virtual std::optional<StoredProfile> activeProfile(const WirelessInterface& iface) = 0;
    /// Starts association with a profile the interface was on before, as connect does, but gives up
    /// waiting for the platform's answer after handBackLimit.
    virtual void handBack(const WirelessInterface& iface, const StoredProfile& profile) = 0;
    /// Whether the interface is up on the network of `profile`, so that hosts there can be reached, waiting
    /// at most about `limit` for the platform's answer. A platform that cannot tell answers true.
    virtual bool joined(const WirelessInterface& /*iface*/, const StoredProfile& /*profile*/,
                        std::chrono::milliseconds /*limit*/) {
        return true;
    }
};

} // namespace survey
