#pragma once

#include <memory>

#include "core/clock.h"
#include "core/random_ints.h"
#include "core/settings.h"
#include "scan/embedded_unit.h"
#include "scan/scan_services.h"
#include "survey/survey_state.h"

namespace survey {

/// What a scan uses besides the survey record and the form: settings, Wi-Fi control, random integers, the
/// clock and the unit link. A scan's job holds these, never the record.
struct ScanEquipment {
    const Settings& settings;
    WifiControl& wifi;
    RandomInts& random;
    const Clock& clock;
    UnitLinkSetup unit;
    UnitLinkState* unitLink;

    /// The services of one scan waiting through `pause`, its diagnostic lines on `out`.
    ScanServices services(Pause& pause, std::ostream& out, bool showFigures) const;
};

/// Everything one run of the program shares between its actions: settings, the survey record and the
/// services a scan uses. The record belongs to the thread that made the context (the window's): a job
/// gets a copy and hands back what it changed.
class AppContext {
public:
    AppContext(Settings settings, std::optional<std::uint64_t> seed, std::unique_ptr<Pause> pause);
    ~AppContext();

    const Settings& settings() const { return settings_; }
    SurveyState& state() { return state_; }
    /// Sets every survey value back to its start-up value (the defaults and the settings).
    void startNewCustomer() { state_ = initialSurveyState(settings_); }
    /// What a scan uses besides the record.
    ScanEquipment scanEquipment();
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
