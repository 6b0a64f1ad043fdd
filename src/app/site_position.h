#pragma once

#include <algorithm>
#include <cctype>
#include <map>
#include <ostream>
#include <string>
#include <string_view>

#include "app/site_position_wait.h"
#include "core/settings.h"
#include "survey/form_view.h"

namespace survey {

/// The word that stands for the receiver's position in the scan's --lat and --lon options.
inline constexpr const char* receiverPositionWord = "gnss";

/// Whether an option text is that word, in any case ("gnss", "GNSS").
inline bool isReceiverPositionWord(std::string_view text) {
    constexpr std::string_view word = receiverPositionWord;
    return std::equal(text.begin(), text.end(), word.begin(), word.end(), [](char typed, char letter) {
        return std::tolower(static_cast<unsigned char>(typed)) == letter;
    });
}

/// Waits, on this thread, for a fix of the configured receiver that its rule accepts, and prints it as
/// `position` does: one "name: value" line each for latitude, longitude, error, mode, satellites and time.
/// Throws when there is no such fix, or when this build has no GNSS support.
void printReceiverFix(const Settings& settings, std::ostream& out);

/// Waits for the configured receiver's fix, says on `diagnostics` which fix it took ("GNSS fix: ...") and
/// puts its coordinates into the Latitude and Longitude texts. Throws when there is no such fix, or when
/// this build has no GNSS support.
void takeReceiverPosition(std::map<Entry, std::string>& texts, const Settings& settings,
                          std::ostream& diagnostics);

/// The form's "Use GNSS position" on the configured receiver; the fix used goes to `diagnostics`. Empty in
/// a build without GNSS support, and the form then has no such button.
SitePositionWaitFactory receiverPositionWaits(const Settings& settings, std::ostream& diagnostics);

} // namespace survey
