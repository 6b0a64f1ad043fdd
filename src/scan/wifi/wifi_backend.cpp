#include "wifi_backend.h"

#include "scan/wifi/networkmanager_wifi.h"
#include "scan/wifi/simulated_wifi.h"

namespace survey {

std::unique_ptr<WifiControl> makeWifiControl(const Settings& settings) {
    if (settings.unitBackend == UnitBackend::NetworkManager)
        return std::make_unique<NetworkManagerWifi>();
    return std::make_unique<SimulatedWifi>();
}

UnitLinkSetup unitLinkSetup(const Settings& settings, std::string address) {
    UnitLinkSetup setup;
    setup.address = std::move(address);
    if (settings.unitBackend == UnitBackend::NetworkManager) {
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
