#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/pause.h"
#include "core/progress.h"
#include "core/random_ints.h"
#include "core/settings.h"
#include "scan/wifi/wifi_control.h"

namespace survey {

/// What the unit link keeps once it has run: the wireless interface in use, the profiles stored for it
/// before the unit's profile was added, and the network to hand the interface back to. Each unit check
/// replaces them all.
struct UnitLinkState {
    std::optional<WirelessInterface> iface;
    std::vector<StoredProfile> profilesBefore;
    bool left = false;                          // the interface was asked to leave its network
    std::optional<StoredProfile> networkBefore; // the network it was on; none when on none or not asked
    std::string networkBeforeUnknown;           // why the network it was on could not be read
    std::optional<std::chrono::milliseconds> answeredAfter; // waiting until the unit answered: how long
};

/// Where the unit is and how the unit link waits.
struct UnitLinkSetup {
    std::string address;                             // the unit's HTTP root
    std::chrono::milliseconds disconnectPause{1000}; // after the disconnect, before the state is read
    std::chrono::milliseconds joinPause{30000};      // after the connect, before the probe
    JoinWait joinWait = JoinWait::Fixed;             // UntilAnswer: probe during the join pause
    bool keyRequired = true; // false: without a configured unit key the profile carries an empty key
};

/// What a Profile Scan uses besides the survey record and the form.
struct ScanServices {
    const Settings& settings;
    WifiControl& wifi;
    Pause& pause;
    RandomInts& random;
    const Clock& clock;
    std::ostream& out;       // diagnostic lines of the scan
    bool showFigures = true; // false on the command line: figures are saved, never shown
    UnitLinkSetup unit{};
    UnitLinkState* unitLink = nullptr; // where the unit link keeps its state; null keeps it for one call
    Progress* progress = nullptr;      // where the steps are announced; null announces nothing
    std::ostream* warnings = nullptr;  // where warnings are written besides the progress; null: nowhere
    std::ostream* notices = nullptr; // where notes on the run are written besides the progress; null: nowhere
    /// Runs `work` on the thread that owns the windows (figures are widgets) and returns when it has run,
    /// passing on what it throws; empty runs it on the calling thread.
    std::function<void(const std::function<void()>& work)> onWindowThread{};
};

/// Runs `work` where the scan's widgets may be made: through `onWindowThread` when set, else in place.
inline void runWithWidgets(const ScanServices& services, const std::function<void()>& work) {
    if (services.onWindowThread)
        services.onWindowThread(work);
    else
        work();
}

/// Announces the step `words` on the scan's progress, when it has one.
inline void announceStep(const ScanServices& services, const std::string& words) {
    if (services.progress)
        services.progress->step(words);
}

/// Announces `words` on the progress as a step and writes them as a note on `services.notices`.
inline void announceNotice(const ScanServices& services, const std::string& words) {
    if (services.notices)
        *services.notices << "survey-form: " << words << std::endl;
    announceStep(services, words);
}

/// Tells of a problem that does not end the scan, on `services.warnings` and the progress.
inline void announceWarning(const ScanServices& services, const std::string& words) {
    if (services.warnings)
        *services.warnings << "survey-form: warning: " << words << std::endl;
    if (services.progress)
        services.progress->warn(words);
}

} // namespace survey
