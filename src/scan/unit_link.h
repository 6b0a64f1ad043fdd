#pragma once

#include <chrono>
#include <string>

#include "scan/scan_services.h"
#include "survey/form_view.h"

namespace survey {

/// The SSID of the unit's access point.
inline constexpr const char* unitNetworkName = "Zentrovik3D";
/// The message shown on the form when the unit does not answer the probe.
inline constexpr const char* sensorErrorMessage = "Sensor 1 Connection Error";
/// What the failure description adds when the unit gave no answer at all.
inline constexpr const char* unitSilentText =
    "The unit did not answer: is it switched on and within Wi-Fi range?";

/// How often the unit is probed while the link waits until it answers.
inline constexpr std::chrono::milliseconds unitProbeInterval{1000};

/// "the unit answered after 4 s": `answeredAfter` since the connect, in whole seconds.
std::string unitAnsweredText(std::chrono::milliseconds answeredAfter);

/// The unit check: joins the unit's access point, waits, and probes the unit over HTTP; then, answered or
/// not, hands the interface back to the network it was on (handBackNetwork). The wait is the whole join
/// pause before one probe (JoinWait::Fixed), or ends at the unit's first answer (awaitUnitAnswer).
/// Returns only when the unit has answered; a failed probe shows "Sensor 1 Connection Error" on the form
/// and throws, and any failure of the wireless control throws without a message on the form.
void checkUnit(FormView& form, ScanServices& services);

/// When unit/restore_network is set and the link has made the interface leave its network: connects it
/// again with the network it was on before (none: nothing is done). A failure, or a network that could not
/// be read, is a warning through announceWarning, never a failure of the scan.
void handBackNetwork(ScanServices& services);

/// Joins the network `networkName`: first wireless interface, its stored profiles, the network it is on
/// (only with unit/restore_network; a failure to read it is kept, not thrown), disconnect, the disconnect
/// pause, the state check (only disconnected or inactive pass), the profile added and connected, the join
/// pause. Keeps the interface and the profiles read in `services.unitLink`. Throws std::runtime_error,
/// touching no radio, when the unit key is required but not configured; throws when there is no wireless
/// interface (no pause made), when the interface is still connected after the pause, and when the
/// wireless control refuses a step. Never shows a message on the form.
void joinUnitNetwork(const std::string& networkName, ScanServices& services);

/// As joinUnitNetwork up to and including the connect, without the join pause; returns the stored profile
/// the interface was connected with.
StoredProfile connectUnitNetwork(const std::string& networkName, ScanServices& services);

/// The wait of JoinWait::UntilAnswer, right after connectUnitNetwork: probes the unit at `unitAddress`
/// at once and then about once every unitProbeInterval, each time `iface` has joined the network of
/// `joinedWith`, until the unit answers or the join pause is over. Each probe's time limits are cut to the
/// time left. Probes that get no answer print nothing. The first answer, any reply of the unit's (a failing
/// status too), ends the wait: its time since the connect is announced ("the unit answered after 4 s", on the
/// progress and `services.notices`), and it is printed and judged as probeUnit does. With no answer when the
/// pause is over, shows "Sensor 1 Connection Error" and throws NoAnswerError, the last probe's failure (or,
/// when the interface never joined, one that says so). A join pause of zero leaves no time to wait in: the
/// unit is probed once, as probeUnit does.
bool awaitUnitAnswer(const std::string& unitAddress, const WirelessInterface& iface,
                     const StoredProfile& joinedWith, FormView& form, ScanServices& services);

/// Probes the unit at `unitAddress` with one HTTP GET, prints "the value of n is:  " and the reply body as a
/// byte literal on `services.out`, then checks that the body is strict UTF-8. Returns true when all of it
/// passed; otherwise shows "Sensor 1 Connection Error" on the form and throws ProbeError (NoAnswerError,
/// its description starting with unitSilentText, when the unit gave no answer at all).
bool probeUnit(const std::string& unitAddress, FormView& form, ScanServices& services);

} // namespace survey
