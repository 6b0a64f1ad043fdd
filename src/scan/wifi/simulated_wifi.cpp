/*
 * Plays the wireless control in memory, so that the unit link can run without a radio. Calls
 * append a line to a shared log before they act. The active profile starts as the stored one, is
 * cleared by a disconnect and is set again by a connect or hand-back, while the reported state
 * ignores it and stays disconnected.
 */
#include "simulated_wifi.h"

#include <algorithm>

namespace survey {

// The list is declared before the active profile and so is built first, which lets front() read a
// filled list here.
SimulatedWifi::SimulatedWifi()
    : stored_{StoredProfile{"sim-profile-Field Office", "Field Office"}}, active_(stored_.front()) {}

std::vector<WirelessInterface> SimulatedWifi::interfaces() {
    calls_.push_back("interfaces");
    return {WirelessInterface{"sim0", "simulated wireless interface"}};
}

std::vector<StoredProfile> SimulatedWifi::storedProfiles(const WirelessInterface& iface) {
    calls_.push_back("storedProfiles " + iface.id);
    return stored_;
}

void SimulatedWifi::disconnect(const WirelessInterface& iface) {
    calls_.push_back("disconnect " + iface.id);
    active_.reset();
}

InterfaceState SimulatedWifi::state(const WirelessInterface& iface) {
    calls_.push_back("state " + iface.id);
    return InterfaceState::Disconnected;
}

StoredProfile SimulatedWifi::addProfile(const WirelessInterface& iface, const NetworkProfile& profile) {
    calls_.push_back("addProfile " + iface.id + " " + profile.ssid);
    added_.push_back(profile);
    StoredProfile stored{"sim-profile-" + profile.ssid, profile.ssid};
    // Adding the same SSID twice yields the same id, so the stored list keeps one entry while the
    // record of added profiles gets two.
    if (std::none_of(stored_.begin(), stored_.end(),
                     [&](const StoredProfile& p) { return p.id == stored.id; }))
        stored_.push_back(stored);
    return stored;
}

void SimulatedWifi::connect(const WirelessInterface& iface, const StoredProfile& profile) {
    calls_.push_back("connect " + iface.id + " " + profile.id);
    active_ = profile;
}

std::optional<StoredProfile> SimulatedWifi::activeProfile(const WirelessInterface& iface) {
    calls_.push_back("activeProfile " + iface.id);
    return active_;
}

void SimulatedWifi::handBack(const WirelessInterface& iface, const StoredProfile& profile) {
    calls_.push_back("handBack " + iface.id + " " + profile.id);
    active_ = profile;
}

} // namespace survey
