#include "unit_link.h"

#include <stdexcept>

#include "core/errors.h"
#include "core/text_encoding.h"
#include "scan/byte_literal.h"
#include "scan/http_probe.h"

namespace survey {

namespace {

std::string unitKey(const ScanServices& services) {
    if (services.settings.unitKey)
        return *services.settings.unitKey;
    if (services.unit.keyRequired)
        throw EnvironmentError("the unit key is not configured: set unit/key in secrets.ini beside the "
                               "settings file (" +
                               services.settings.origin + ")");
    return {};
}

NetworkProfile unitProfile(const std::string& networkName, const std::string& key) {
    return NetworkProfile{networkName, "open", {"WPA2PSK"}, "CCMP", key};
}

WirelessInterface firstInterface(WifiControl& wifi) {
    const auto interfaces = wifi.interfaces();
    if (interfaces.empty())
        throw EnvironmentError("no wireless interface found: the unit's access point cannot be joined");
    return interfaces.front();
}

void requireDisconnected(WifiControl& wifi, const WirelessInterface& iface) {
    const InterfaceState state = wifi.state(iface);
    if (state != InterfaceState::Disconnected && state != InterfaceState::Inactive)
        throw EnvironmentError("the wireless interface " + iface.description +
                               " is still connected after the disconnect");
}

} // namespace

void joinUnitNetwork(const std::string& networkName, ScanServices& services) {
    const std::string key = unitKey(services);
    UnitLinkState callOnly;
    UnitLinkState& link = services.unitLink ? *services.unitLink : callOnly;
    link = UnitLinkState{};
    WifiControl& wifi = services.wifi;

    link.iface = firstInterface(wifi);
    const WirelessInterface& iface = *link.iface;
    link.profilesBefore = wifi.storedProfiles(iface);
    announceStep(services, "Leaving the current Wi-Fi");
    wifi.disconnect(iface);
    services.pause.wait(services.unit.disconnectPause);
    requireDisconnected(wifi, iface);
    announceStep(services, "Joining the unit's Wi-Fi (" + networkName + ")…");
    const StoredProfile stored = wifi.addProfile(iface, unitProfile(networkName, key));
    wifi.connect(iface, stored);
    announceStep(services, "Waiting for the unit");
    services.pause.wait(services.unit.joinPause);
}

bool probeUnit(const std::string& unitAddress, FormView& form, ScanServices& services) {
    try {
        const std::string body = httpGet(unitAddress, probeLimits(services.settings.probeTimeoutSeconds));
        services.out << "the value of n is:  " << byteLiteral(body) << std::endl;
        if (!isValidUtf8(body))
            throw ProbeError("the unit at " + unitAddress + " answered with a body that is not valid UTF-8");
    } catch (const ProbeError&) {
        form.showError(sensorErrorMessage);
        throw;
    }
    return true;
}

void checkUnit(FormView& form, ScanServices& services) {
    if (services.unit.address.empty())
        throw EnvironmentError("the unit address is not configured: set unit/address in the settings file (" +
                               services.settings.origin + ")");
    joinUnitNetwork(unitNetworkName, services);
    announceStep(services, "Probing the unit…");
    probeUnit(services.unit.address, form, services);
}

} // namespace survey
