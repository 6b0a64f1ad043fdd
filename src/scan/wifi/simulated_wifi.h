#pragma once

#include <string>
#include <vector>

#include "scan/wifi/wifi_control.h"

namespace survey {

/// A wireless control that touches no radio: one interface, which starts on the stored network
/// "Field Office" and reads as disconnected whenever asked; every call is recorded.
class SimulatedWifi final : public WifiControl {
public:
    SimulatedWifi();

    /// The calls made so far, one line each, e.g. "disconnect sim0" or "addProfile sim0 Zentrovik3D".
    const std::vector<std::string>& calls() const { return calls_; }
    /// The profiles added so far, key included, for tests.
    const std::vector<NetworkProfile>& addedProfiles() const { return added_; }

    std::vector<WirelessInterface> interfaces() override;
    std::vector<StoredProfile> storedProfiles(const WirelessInterface& iface) override;
    void disconnect(const WirelessInterface& iface) override;
    InterfaceState state(const WirelessInterface& iface) override;
    StoredProfile addProfile(const WirelessInterface& iface, const NetworkProfile& profile) override;
    void connect(const WirelessInterface& iface, const StoredProfile& profile) override;
    std::optional<StoredProfile> activeProfile(const WirelessInterface& iface) override;
    /// Recorded as "handBack sim0 <profile id>".
    void handBack(const WirelessInterface& iface, const StoredProfile& profile) override;

private:
    std::vector<std::string> calls_;
    std::vector<NetworkProfile> added_;
    std::vector<StoredProfile> stored_;
    std::optional<StoredProfile> active_;
};

} // namespace survey
