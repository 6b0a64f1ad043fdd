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

/// Notes the network the interface is on before it leaves it, so that it can be handed back.
void noteNetworkBefore(WifiControl& wifi, const WirelessInterface& iface, UnitLinkState& link) {
    try {
        link.networkBefore = wifi.activeProfile(iface);
    } catch (const std::exception& failure) {
        link.networkBeforeUnknown = failure.what();
    }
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
    if (services.settings.restoreNetwork)
        noteNetworkBefore(wifi, iface, link);
    announceStep(services, "Leaving the current Wi-Fi");
    link.left = true;
    wifi.disconnect(iface);
    services.pause.wait(services.unit.disconnectPause);
    requireDisconnected(wifi, iface);
    announceStep(services, "Joining the unit's Wi-Fi (" + networkName + ")…");
    const StoredProfile stored = wifi.addProfile(iface, unitProfile(networkName, key));
    if (link.networkBefore && link.networkBefore->id == stored.id)
        link.networkBefore.reset(); // it was on the unit's network already: nothing to go back to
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
    } catch (const NoAnswerError& silence) {
        form.showError(sensorErrorMessage);
        throw NoAnswerError(std::string(silence.what()) + "; " + unitSilentAdvice);
    } catch (const ProbeError&) {
        form.showError(sensorErrorMessage);
        throw;
    }
    return true;
}

void handBackNetwork(ScanServices& services) {
    if (!services.settings.restoreNetwork || !services.unitLink || !services.unitLink->left)
        return;
    const UnitLinkState& link = *services.unitLink;
    if (!link.networkBeforeUnknown.empty()) {
        announceWarning(services, "the Wi-Fi stays on the unit's network: the network it was on could not "
                                  "be read (" +
                                      link.networkBeforeUnknown + ")");
        return;
    }
    if (!link.networkBefore)
        return;
    announceStep(services, "Back to the Wi-Fi " + link.networkBefore->name);
    try {
        services.wifi.handBack(*link.iface, *link.networkBefore);
    } catch (const std::exception& failure) {
        announceWarning(services,
                        "the Wi-Fi could not go back to " + link.networkBefore->name + ": " + failure.what());
    }
}

void checkUnit(FormView& form, ScanServices& services) {
    if (services.unit.address.empty())
        throw EnvironmentError("the unit address is not configured: set unit/address in the settings file (" +
                               services.settings.origin + ")");
    UnitLinkState callOnly;
    ScanServices linked = services;
    if (!linked.unitLink)
        linked.unitLink = &callOnly;
    *linked.unitLink = UnitLinkState{};
    try {
        joinUnitNetwork(unitNetworkName, linked);
        announceStep(linked, "Probing the unit…");
        probeUnit(linked.unit.address, form, linked);
    } catch (...) {
        handBackNetwork(linked);
        throw;
    }
    handBackNetwork(linked);
}

} // namespace survey
