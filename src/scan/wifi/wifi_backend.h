#pragma once

#include <memory>
#include <string>

#include "core/settings.h"
#include "scan/scan_services.h"
#include "scan/wifi/wifi_control.h"

namespace survey {

/// The wireless control named by `unit/backend`: NetworkManager (Linux), the WLAN service (`wlan`, Windows),
/// or the simulated one that touches no radio. Throws std::runtime_error for a backend this system lacks.
std::unique_ptr<WifiControl> makeWifiControl(const Settings& settings);

/// How the unit link runs with the configured backend, probing `address`. A real backend always waits 1 s
/// after the disconnect and 30 s after the connect and needs the unit key; the simulated backend takes its
/// waits from `unit/disconnect_pause_ms` and `unit/join_pause_ms` and does without a key. Every backend
/// takes `unit/join_wait`.
UnitLinkSetup unitLinkSetup(const Settings& settings, std::string address);

} // namespace survey
