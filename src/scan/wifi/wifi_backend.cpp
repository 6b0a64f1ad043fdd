/*
 * Turns the settings into the two things the unit link needs: a wireless control and its timing.
 * The platform's own control is chosen at compile time, so a build contains the simulated one and
 * a single real one.
 */
#include "wifi_backend.h"

#include <stdexcept>

#include "scan/wifi/simulated_wifi.h"
#ifdef _WIN32
#include "scan/wifi/windows_wlan.h"
#else
#include "scan/wifi/networkmanager_wifi.h"
#endif

namespace survey {

std::unique_ptr<WifiControl> makeWifiControl(const Settings& settings) {
    switch (settings.unitBackend) {
    case UnitBackend::Simulated:
        return std::make_unique<SimulatedWifi>();
#ifdef _WIN32
    case UnitBackend::WindowsWlan:
        return std::make_unique<WindowsWlan>();
    // Known to the settings but not built here, so it leaves the switch and reaches the throw
    // below.
    case UnitBackend::NetworkManager:
        break;
#else
    case UnitBackend::NetworkManager:
        return std::make_unique<NetworkManagerWifi>();
    case UnitBackend::WindowsWlan:
        break;
#endif
    }
    // Reached when the configured backend belongs to the other platform; the settings' origin is
    // added to show where the value came from.
    throw std::runtime_error("unit/backend: this backend is not available on this system (" +
                             settings.origin + ")");
}

UnitLinkSetup unitLinkSetup(const Settings& settings, std::string address) {
    UnitLinkSetup setup;
    setup.address = std::move(address);
    setup.joinWait = settings.joinWait;
    if (settings.unitBackend != UnitBackend::Simulated) {
        setup.disconnectPause = std::chrono::seconds(1);
        setup.joinPause = std::chrono::seconds(30);
        setup.keyRequired = true;
    } else {
        setup.disconnectPause = settings.disconnectPause;
        setup.joinPause = settings.joinPause;
        setup.keyRequired = false;
    }
    return setup;
}

} // namespace survey
