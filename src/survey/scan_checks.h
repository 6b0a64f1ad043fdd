#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "core/file_system.h"
#include "core/settings.h"
#include "survey/customer_files.h"
#include "survey/form_view.h"
#include "survey/survey_constants.h"
#include "survey/survey_state.h"

namespace survey {

/// A form entry or setting that a Profile Scan refuses before it writes anything or waits for the unit.
class ScanInputError : public InputError {
public:
    using InputError::InputError;
};

/// One entry, or setting, that a Profile Scan cannot use, and why: "Latitude must be ..., got 123.5".
struct Refusal {
    std::optional<Entry> entry; // nothing for a setting
    std::string reason;
};

/// A Profile Scan refused for every entry and setting it cannot use at once, in the order of the form with
/// the settings last. Its text is the one reason, or a line saying how many entries and settings cannot be
/// used followed by one line for each reason.
class EntriesRefused : public ScanInputError {
public:
    explicit EntriesRefused(std::vector<Refusal> refusals);
    const std::vector<Refusal>& refusals() const { return refusals_; }

private:
    std::vector<Refusal> refusals_;
};

/// The text of EntriesRefused for `refusals` (at least one).
std::string refusalText(const std::vector<Refusal>& refusals);

/// How many bytes the longest file name that a scan derives from the customer name adds to it
/// (CustomerFiles::longestNameExtra).
inline constexpr std::size_t derivedNameExtra = CustomerFiles::longestNameExtra;

/// Why `text` cannot be printed in the survey report, or no value when it can: `text` must be valid UTF-8
/// and hold no control character (below U+0020, U+007F to U+009F). Whether an installed font can draw each
/// character is the report's own check (checkReportTextsDrawable). The answer describes the cause without
/// repeating the text.
std::optional<std::string> reportTextProblem(std::string_view text);

/// The longest path, in characters, that an entry of the result archive may have: Windows' Explorer unpacks
/// paths of up to 260 characters, and this leaves room for the folder it unpacks into.
inline constexpr std::size_t longestArchiveEntryPath = 240;

/// The longest archive entry path a customer name of `nameCharacters` characters makes, in characters
/// (CustomerFiles::longestEntryPathExtra).
constexpr std::size_t longestArchiveEntryPathFor(std::size_t nameCharacters) {
    return 2 * nameCharacters + CustomerFiles::longestEntryPathExtra;
}

/// Why `name` cannot be a customer name, or no value when it can. A customer name names one folder in
/// the working folder and, with at most `derivedNameExtra` bytes more, the files in and beside it, and it
/// is printed in the report: it must not be empty, "." or "..", hold a "/", be a name that Windows cannot
/// hold (`windowsNameProblem`), fail `reportTextProblem`, be longer than `nameLimit` - `derivedNameExtra`
/// bytes, or make an archive entry path longer than longestArchiveEntryPath characters.
std::optional<std::string> customerNameProblem(std::string_view name, std::size_t nameLimit);

/// Why `name` cannot be a customer name for its blanks, or no value when it can: a name of blanks only, or
/// one that ends with a blank (a space or U+00A0), names a folder that cannot be told apart from another
/// one on screen and that some file systems do not keep as written.
std::optional<std::string> customerNameBlankProblem(std::string_view name);

/// The longest text, in characters, that the report's PDF library prints as one string.
inline constexpr std::size_t longestReportString = 65535;

/// The most characters the Surveyor Name and the Location Name may have together: the report's title line
/// "Survey Report for  <surveyor> (<location>)" is one string of at most longestReportString characters.
inline constexpr std::size_t longestTitleNames = longestReportString - 22;

/// Why the surveyor and location names (valid UTF-8, see reportTextProblem) are too long for the report's
/// title line, or no value when they fit; the answer names the entry or entries.
std::optional<std::string> titleNamesProblem(std::string_view surveyor, std::string_view location);

/// The smallest Depth Range that gives a profile: the depth rows run from the shallowest depth to the
/// depth range, and the maps need at least two of them.
inline constexpr std::int64_t smallestDepthRange = shallowestDepth + 1;

/// What the Depth Range entry accepts, in the crew's words: "a whole number of metres from 2 up".
std::string depthRangeAccepted();
/// What the Latitude and Longitude entries accept: "a number of degrees from -90 to 90" (-180 to 180).
std::string latitudeAccepted();
std::string longitudeAccepted();

/// Why `depthRange` cannot give a profile ("Depth Range must be ..., got 1"), or no value when it can.
std::optional<std::string> depthRangeProblem(std::int64_t depthRange);
/// Why `latitude` or `longitude` cannot be the site's ("Latitude must be ..., got 91"): outside its range
/// or not finite; no value when it can.
std::optional<std::string> latitudeProblem(double latitude);
std::optional<std::string> longitudeProblem(double longitude);

/// Everything a Profile Scan can refuse from the record as the intake left it, before it writes a file
/// or waits, in the order of the form: the customer name (against the file name limit of
/// `workingFolder`, and its blanks), the surveyor name, the depth range, latitude and longitude, the
/// location name (with the surveyor name, their length together), and the map and maker addresses that the
/// report prints. Unset values are not checked. Each reason names the entry or setting, the value and
/// what is accepted.
std::vector<Refusal> scanInputRefusals(const SurveyState& state, const Settings& settings,
                                       const std::filesystem::path& workingFolder = ".");

/// Throws EntriesRefused with scanInputRefusals when there are any.
void checkScanInputs(const SurveyState& state, const Settings& settings,
                     const std::filesystem::path& workingFolder = ".");

} // namespace survey
