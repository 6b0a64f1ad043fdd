#include "unit_link.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>

#include "core/errors.h"
#include "core/text_encoding.h"
#include "core/utf8_path.h"
#include "scan/byte_literal.h"
#include "scan/http_probe.h"

namespace survey {

namespace {

std::string unitKey(const ScanServices& services) {
    if (services.settings.unitKey)
        return *services.settings.unitKey;
    if (services.unit.keyRequired)
        throw EnvironmentError("the unit key is not configured: set unit/key in " +
                               utf8FromPath(secretsFilePath(services.settings)));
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
    // Reading the old network serves the hand-back alone, so a failure is kept as text for
    // handBackNetwork to warn with, and the scan goes on.
    try {
        link.networkBefore = wifi.activeProfile(iface);
    } catch (const std::exception& failure) {
        link.networkBeforeUnknown = failure.what();
    }
}

void requireDisconnected(WifiControl& wifi, const WirelessInterface& iface) {
    const InterfaceState state = wifi.state(iface);
    // Other covers transitional states as well as a live connection, so an interface still on its
    // way down when the disconnect pause ends is refused too.
    if (state != InterfaceState::Disconnected && state != InterfaceState::Inactive)
        throw EnvironmentError("the wireless interface " + iface.description +
                               " is still connected after the disconnect");
}

/// Fetches the unit's reply with `fetch`, prints it as a byte literal and checks that it is strict UTF-8.
/// Any failure shows the label message and is thrown on; a unit that gave no answer gets the advice.
void judgeAnswer(const std::string& unitAddress, FormView& form, ScanServices& services,
                 const std::function<std::string()>& fetch) {
    try {
        const std::string body = fetch();
        services.out << "the value of n is:  " << byteLiteral(body) << std::endl;
        if (!isValidUtf8(body))
            throw ProbeError("the unit at " + unitAddress + " answered with a body that is not valid UTF-8");
    } catch (const NoAnswerError& silence) {
        form.showError(sensorErrorMessage);
        throw NoAnswerError(std::string(unitSilentText) + " (" + silence.what() + ")");
    } catch (const ProbeError&) {
        form.showError(sensorErrorMessage);
        throw;
    }
}

/// The limits of one probe within a wait that has `left` to run: the connection within a probing interval,
/// the whole probe within what is left, and neither beyond the configured time limit.
ProbeLimits probeLimitsWithin(double timeoutSeconds, std::chrono::milliseconds left) {
    const ProbeLimits configured = probeLimits(timeoutSeconds);
    const auto atLeastOne = [](std::chrono::milliseconds limit) {
        // The time left can run down to 0, and the limits handed to the probe stay at 1 ms or
        // more.
        return std::max(limit, std::chrono::milliseconds(1));
    };
    // With 5 s to connect and 10 s in total configured and 3 s left, the connect limit is
    // min(5000, 3000, 1000) = 1000 ms and the total is min(10000, 3000) = 3000 ms.
    return ProbeLimits{atLeastOne(std::min({configured.connect, left, unitProbeInterval})),
                       atLeastOne(std::min(configured.total, left))};
}

/// Whether the interface is up on the unit's network. A platform that cannot be asked now counts as not
/// yet joined, and the next try asks again; `why` keeps what it said.
bool hasJoined(WifiControl& wifi, const WirelessInterface& iface, const StoredProfile& profile,
               std::chrono::milliseconds left, std::string& why) {
    try {
        // Capped at one probing interval so that a slow answer from the platform does not use up
        // the whole join pause.
        return wifi.joined(iface, profile, std::min(left, unitProbeInterval));
    } catch (const std::exception& failure) {
        why = failure.what();
        return false;
    }
}

long long wholeSeconds(std::chrono::milliseconds duration) {
    // Rounds to the nearest second with halves going up: 3500 ms gives 4, 499 ms gives 0.
    return std::llround(static_cast<double>(duration.count()) / 1000.0);
}

} // namespace

std::string unitAnsweredText(std::chrono::milliseconds answeredAfter) {
    return "the unit answered after " + std::to_string(wholeSeconds(answeredAfter)) + " s";
}

StoredProfile connectUnitNetwork(const std::string& networkName, ScanServices& services) {
    // Taken first, so a missing key throws before the state is replaced or the interface is
    // touched.
    const std::string key = unitKey(services);
    UnitLinkState callOnly;
    // Without a state from the caller the record lives in callOnly and is gone on return, so
    // handBackNetwork has nothing to work from afterwards.
    UnitLinkState& link = services.unitLink ? *services.unitLink : callOnly;
    link = UnitLinkState{};
    WifiControl& wifi = services.wifi;

    link.iface = firstInterface(wifi);
    const WirelessInterface& iface = *link.iface;
    link.profilesBefore = wifi.storedProfiles(iface);
    if (services.settings.restoreNetwork)
        noteNetworkBefore(wifi, iface, link);
    announceStep(services, "Leaving the current Wi-Fi");
    // Set before the disconnect is tried: if that call throws after taking effect, handBackNetwork
    // still sees that there is something to undo.
    link.left = true;
    wifi.disconnect(iface);
    services.pause.wait(services.unit.disconnectPause);
    requireDisconnected(wifi, iface);
    announceStep(services, "Joining the unit's Wi-Fi (" + networkName + ")…");
    const StoredProfile stored = wifi.addProfile(iface, unitProfile(networkName, key));
    if (link.networkBefore && link.networkBefore->id == stored.id)
        link.networkBefore.reset(); // it was on the unit's network already: nothing to go back to
    wifi.connect(iface, stored);
    return stored;
}

void joinUnitNetwork(const std::string& networkName, ScanServices& services) {
    connectUnitNetwork(networkName, services);
    announceStep(services, "Waiting for the unit");
    services.pause.wait(services.unit.joinPause);
}

bool probeUnit(const std::string& unitAddress, FormView& form, ScanServices& services) {
    judgeAnswer(unitAddress, form, services,
                [&] { return httpGet(unitAddress, probeLimits(services.settings.probeTimeoutSeconds)); });
    return true;
}

bool awaitUnitAnswer(const std::string& unitAddress, const WirelessInterface& iface,
                     const StoredProfile& joinedWith, FormView& form, ScanServices& services) {
    const std::chrono::milliseconds pause = services.unit.joinPause;
    if (pause <= std::chrono::milliseconds(0))
        return probeUnit(unitAddress, form, services);
    std::optional<std::string> body;
    std::exception_ptr lastFailure;
    bool probed = false;
    std::string notJoinedWhy;
    const auto answeredAfter =
        services.pause.waitForAnswer(pause, unitProbeInterval, [&](std::chrono::milliseconds left) {
            // Returning false asks for another try and true ends the wait. Until the interface is
            // on the unit's network no probe is sent, because a request could go out over some
            // other connection.
            if (!hasJoined(services.wifi, iface, joinedWith, left, notJoinedWhy))
                return false;
            probed = true;
            try {
                // The result goes into variables outside the lambda, since the verdict is given
                // only after the wait has ended.
                body = httpGet(unitAddress, probeLimitsWithin(services.settings.probeTimeoutSeconds, left));
                return true;
            } catch (const NoAnswerError&) {
                lastFailure = std::current_exception();
                return false;
            } catch (const ProbeError&) {
                lastFailure = std::current_exception(); // an answer, though not one that passes
                return true;
            }
        });
    if (answeredAfter) {
        if (services.unitLink)
            services.unitLink->answeredAfter = *answeredAfter;
        announceNotice(services, unitAnsweredText(*answeredAfter));
    }
    // Judging once, after the wait, keeps unsuccessful tries from printing lines or putting an
    // error on the form while there is still time. The fetch passed here sends nothing: it replays
    // the body, reports that no probe was made, or throws the stored failure again.
    judgeAnswer(unitAddress, form, services, [&]() -> std::string {
        if (body)
            return *body;
        if (!probed)
            throw NoAnswerError("the Wi-Fi connection " + joinedWith.name + " was not up within " +
                                std::to_string(wholeSeconds(pause)) + " s, so the unit at " + unitAddress +
                                " was not probed" + (notJoinedWhy.empty() ? "" : " (" + notJoinedWhy + ")"));
        std::rethrow_exception(lastFailure);
    });
    return true;
}

void handBackNetwork(ScanServices& services) {
    // When left is false the interface was not asked to leave its network, so there is nothing to
    // restore.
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
    // checkUnit calls this while handling a failure, and an exception escaping from here would
    // replace the one that ended the check. It is therefore turned into a warning.
    try {
        services.wifi.handBack(*link.iface, *link.networkBefore);
    } catch (const std::exception& failure) {
        announceWarning(services,
                        "the Wi-Fi could not go back to " + link.networkBefore->name + ": " + failure.what());
    }
}

void checkUnit(FormView& form, ScanServices& services) {
    if (services.unit.address.empty())
        throw EnvironmentError("the unit address is not configured: set unit/address in " +
                               settingsFileText(services.settings));
    UnitLinkState callOnly;
    ScanServices linked = services;
    if (!linked.unitLink)
        linked.unitLink = &callOnly;
    *linked.unitLink = UnitLinkState{};
    try {
        if (linked.unit.joinWait == JoinWait::UntilAnswer) {
            const StoredProfile joined = connectUnitNetwork(unitNetworkName, linked);
            announceStep(linked, "Waiting for the unit");
            awaitUnitAnswer(linked.unit.address, *linked.unitLink->iface, joined, form, linked);
        } else {
            joinUnitNetwork(unitNetworkName, linked);
            announceStep(linked, "Probing the unit…");
            probeUnit(linked.unit.address, form, linked);
        }
    } catch (...) {
        handBackNetwork(linked);
        throw;
    }
    handBackNetwork(linked);
}

} // namespace survey
