#pragma once

#include <memory>

#include "core/clock.h"
#include "core/random_ints.h"
#include "core/settings.h"
#include "scan/embedded_unit.h"
#include "scan/scan_services.h"
#include "survey/survey_state.h"

namespace survey {

/// Everything one run of the program shares between its actions: settings, the survey record and the
/// services a scan uses.
class AppContext {
public:
    AppContext(Settings settings, std::optional<std::uint64_t> seed, std::unique_ptr<Pause> pause);
    ~AppContext();

    const Settings& settings() const { return settings_; }
    SurveyState& state() { return state_; }
    /// What the last unit check left: the interface, the network to go back to, when the unit answered.
    const UnitLinkState& unitLink() const { return unitLink_; }
    /// The services for a scan that shows its figures (`showFigures`) or only saves them.
    ScanServices scanServices(std::ostream& out, bool showFigures);
    /// As above, waiting through `pause` instead of the run's own.
    ScanServices scanServices(std::ostream& out, bool showFigures, Pause& pause);

private:
    Settings settings_;
    SurveyState state_;
    std::unique_ptr<WifiControl> wifi_;
    std::unique_ptr<EmbeddedUnit> embeddedUnit_; // the simulated unit's responder when no unit/address is set
    UnitLinkState unitLink_;
    std::unique_ptr<Pause> pause_;
    SystemRandomInts random_;
    SystemClock clock_;
};

} // namespace survey
