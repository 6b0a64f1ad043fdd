#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/errors.h"
#include "core/file_system.h"
#include "core/settings.h"
#include "survey/survey_state.h"

namespace survey {

/// A form entry or setting that a Profile Scan refuses before it writes anything or waits for the unit.
class ScanInputError : public InputError {
public:
    using InputError::InputError;
};

/// How many bytes the longest file name that a scan derives from the customer name adds to it: the
/// temporary file of the data file, "." + name + ".csv" + ".tmp-XXXXXX".
inline constexpr std::size_t derivedNameExtra = longestDerivedNameExtra;

/// Why `text` cannot be printed in the survey report, or no value when it can. The report's core fonts
/// carry the printable Latin-1 characters only: `text` must be valid UTF-8 and hold no character above
/// U+00FF and no control character (below U+0020, U+007F to U+009F). The answer describes the cause
/// without repeating the text.
std::optional<std::string> reportTextProblem(std::string_view text);

/// Why `name` cannot be a customer name, or no value when it can. A customer name names one folder in
/// the working folder and, with at most `derivedNameExtra` bytes more, the files in and beside it, and it
/// is printed in the report: it must not be empty, "." or "..", hold a "/", be a name that Windows cannot
/// hold (`windowsNameProblem`), fail `reportTextProblem`, or be longer than `nameLimit` - `derivedNameExtra`
/// bytes.
std::optional<std::string> customerNameProblem(std::string_view name, std::size_t nameLimit);

/// Everything a Profile Scan can refuse from the record as the intake left it, before it writes a file
/// or waits: the customer name (against the file name limit of `workingFolder`), the surveyor and
/// location names, and the map and maker addresses that the report prints. Unset values are not checked.
/// Throws ScanInputError naming the entry or setting and the cause.
void checkScanInputs(const SurveyState& state, const Settings& settings,
                     const std::filesystem::path& workingFolder = ".");

} // namespace survey
