/*
 * Owns the settings, survey record and scan services of one run and lends them to scans.
 * scanEquipment gathers references into the context, and ScanEquipment::services binds them to one
 * scan's pause and output. What is handed out must not outlive the context.
 */
#include "app_context.h"

#include "scan/wifi/wifi_backend.h"

namespace survey {

AppContext::AppContext(Settings settings, std::optional<std::uint64_t> seed, std::unique_ptr<Pause> pause)
    : settings_(std::move(settings)), state_(initialSurveyState(settings_)),
      wifi_(makeWifiControl(settings_)), pause_(std::move(pause)), random_(seed) {
    // A configured address rules the embedded unit out, even with the simulated backend.
    if (settings_.unitBackend == UnitBackend::Simulated && !settings_.unitAddress)
        embeddedUnit_ = std::make_unique<EmbeddedUnit>();
}

AppContext::~AppContext() = default;

ScanServices AppContext::scanServices(std::ostream& out, bool showFigures) {
    return scanServices(out, showFigures, *pause_);
}

ScanServices AppContext::scanServices(std::ostream& out, bool showFigures, Pause& pause) {
    return scanEquipment().services(pause, out, showFigures);
}

ScanEquipment AppContext::scanEquipment() {
    // The embedded unit's address comes first, then the configured one, else an empty text.
    return {settings_,
            *wifi_,
            random_,
            clock_,
            unitLinkSetup(settings_, embeddedUnit_ ? embeddedUnit_->address()
                                                   : settings_.unitAddress.value_or(std::string())),
            &unitLink_};
}

ScanServices ScanEquipment::services(Pause& pause, std::ostream& out, bool showFigures) const {
    ScanServices services{settings, wifi, pause, random, clock, out, showFigures};
    services.unit = unit;
    services.unitLink = unitLink;
    return services;
}

} // namespace survey
