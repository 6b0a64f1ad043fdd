/*
 * Owns what a scan works with, including a simulated Wi-Fi, and hands it out as ScanServices.
 */
#include "session.h"

#include "scan/wifi/simulated_wifi.h"

namespace survey {

Session::Session(Settings settings, std::optional<std::uint64_t> seed, std::unique_ptr<Pause> pause)
    : settings_(std::move(settings)), state_(initialSurveyState(settings_)),
      wifi_(std::make_unique<SimulatedWifi>()), pause_(std::move(pause)), random_(seed) {}

Session::~Session() = default;

ScanServices Session::scanServices(std::ostream& out, bool showFigures) {
    // Dereferences pause_, so the constructor must be given a non-null pause.
    return ScanServices{settings_, *wifi_, *pause_, random_, clock_, out, showFigures};
}

} // namespace survey
