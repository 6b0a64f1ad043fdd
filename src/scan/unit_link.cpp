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

NetworkProfile unitProfile(const std::string& uName, const std::string& key) {
    return NetworkProfile{uName, "open", {"WPA2PSK"}, "CCMP", key};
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

void ConnectZentrovik(const std::string& uName, ScanServices& services) {
    const std::string key = unitKey(services);
    UnitLinkState callOnly;
    UnitLinkState& link = services.unitLink ? *services.unitLink : callOnly;
    link = UnitLinkState{};
    WifiControl& wifi = services.wifi;

    link.iface = firstInterface(wifi);
    const WirelessInterface& iface = *link.iface;
    link.aprofiles = wifi.storedProfiles(iface);
    announceStep(services, "Leaving the current Wi-Fi");
    wifi.disconnect(iface);
    services.pause.wait(services.unit.disconnectPause);
    requireDisconnected(wifi, iface);
    announceStep(services, "Joining the unit's Wi-Fi (" + uName + ")…");
    const StoredProfile stored = wifi.addProfile(iface, unitProfile(uName, key));
    wifi.connect(iface, stored);
    announceStep(services, "Waiting for the unit");
    services.pause.wait(services.unit.joinPause);
}

bool checkSense(const std::string& sensor, FormView& form, ScanServices& services) {
    try {
        const std::string body = httpGet(sensor, probeLimits(services.settings.probeTimeoutSeconds));
        services.out << "the value of n is:  " << byteLiteral(body) << std::endl;
        if (!isValidUtf8(body))
            throw ProbeError("the unit at " + sensor + " answered with a body that is not valid UTF-8");
    } catch (const ProbeError&) {
        form.showError(sensorErrorMessage);
        throw;
    }
    return true;
}

void checkSensors(FormView& form, ScanServices& services) {
    if (services.unit.address.empty())
        throw EnvironmentError("the unit address is not configured: set unit/address in the settings file (" +
                               services.settings.origin + ")");
    ConnectZentrovik(unitNetworkName, services);
    announceStep(services, "Probing the unit…");
    checkSense(services.unit.address, form, services);
}

} // namespace survey
