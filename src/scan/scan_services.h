#pragma once

#include <ostream>

#include "core/clock.h"
#include "core/pause.h"
#include "core/random_ints.h"
#include "core/settings.h"
#include "scan/wifi/wifi_control.h"

namespace survey {

/// What a Profile Scan uses besides the survey record and the form.
struct ScanServices {
    const Settings& settings;
    WifiControl& wifi;
    Pause& pause;
    RandomInts& random;
    const Clock& clock;
    std::ostream& out;         // diagnostic lines of the scan
    bool showFigures = true;   // false on the command line: figures are saved, never shown
};

} // namespace survey
