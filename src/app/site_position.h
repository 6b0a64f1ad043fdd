#pragma once

#include <map>
#include <ostream>
#include <string>

#include "core/settings.h"
#include "position/site_fix.h"
#include "survey/form_view.h"

namespace survey {

/// The word that stands for the receiver's position in the scan's --lat and --lon options.
inline constexpr const char* receiverPositionWord = "gnss";

/// Waits, on this thread, for a fix of the configured receiver that its rule accepts.
/// Throws PositionError when there is none.
SiteFix waitForReceiverFix(const Settings& settings);

/// The fix as `position` prints it: one "name: value" line each for latitude, longitude, error, mode,
/// satellites and time.
void printSiteFix(const SiteFix& fix, std::ostream& out);

/// Waits for the configured receiver's fix, says on `diagnostics` which fix it took ("GNSS fix: ...") and
/// puts its coordinates into the Latitude and Longitude texts. Throws PositionError when there is no fix.
void takeReceiverPosition(std::map<Entry, std::string>& texts, const Settings& settings,
                          std::ostream& diagnostics);

} // namespace survey
