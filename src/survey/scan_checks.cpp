#include "scan_checks.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "core/text_encoding.h"

namespace survey {

namespace {

// Writes at least four hex digits: 9 gives U+0009 and 0x1F600 gives U+1F600. The longest 32-bit
// value needs 11 bytes with its terminator, so 16 are enough.
std::string codePoint(char32_t code) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(code));
    return text;
}

// The upper range starts at DEL and stops before U+00A0, the no-break space, which counts as
// printable.
bool isControl(char32_t code) {
    return code < 0x20 || (code >= 0x7F && code < 0xA0);
}

// Adds `problem`, when there is one, as the refusal of `entry`, its reason led by `what`.
void refuse(std::vector<Refusal>& refusals, std::optional<Entry> entry, const std::string& what,
            const std::optional<std::string>& problem) {
    if (problem)
        refusals.push_back({entry, what.empty() ? *problem : what + " " + *problem});
}

/// A number as short as it reads back the same: 91, -90.5, 1e+300, nan, inf.
std::string shownNumber(double value) {
    // Handled first because to_chars may write a sign or a suffix for NaN.
    if (std::isnan(value))
        return "nan";
    char text[64];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : std::to_string(value);
}

std::optional<std::string> coordinateProblem(const char* entry, double value, double limit,
                                             const std::string& accepted) {
    // Both ends are accepted: with a limit of 90, 90 and -90 pass and 90.5 is refused.
    if (std::isfinite(value) && value >= -limit && value <= limit)
        return std::nullopt;
    return std::string(entry) + " must be " + accepted + ", got " + shownNumber(value);
}

} // namespace

std::optional<std::string> reportTextProblem(std::string_view text) {
    if (!isValidUtf8(text))
        return "is not valid UTF-8 text";
    std::size_t position = 0;
    for (const char32_t code : codePointsFromUtf8(text)) {
        ++position;
        if (isControl(code))
            return "holds the control character " + codePoint(code) + " (character " +
                   std::to_string(position) + ")";
    }
    return std::nullopt;
}

std::optional<std::string> customerNameProblem(std::string_view name, std::size_t nameLimit) {
    if (name.empty())
        return "is empty";
    if (name == "." || name == "..")
        return "'" + std::string(name) + "' cannot be used as a folder name";
    if (name.find('/') != std::string_view::npos)
        return "contains '/'; it must name a single folder in the working folder";
    if (auto problem = windowsNameProblem(name, "folder"))
        return problem;
    if (auto problem = reportTextProblem(name))
        return problem;
    const std::size_t longest = nameLimit > derivedNameExtra ? nameLimit - derivedNameExtra : 0;
    if (name.size() > longest)
        return "is " + std::to_string(name.size()) + " bytes long; file names here may have " +
               std::to_string(nameLimit) + " bytes and the scan's file names add up to " +
               std::to_string(derivedNameExtra) + " to the name, so it may have at most " +
               std::to_string(longest) + " bytes";
    const std::size_t characters = codePointsFromUtf8(name).size();
    if (longestArchiveEntryPathFor(characters) > longestArchiveEntryPath)
        return "is " + std::to_string(characters) +
               " characters long; the archive's entry paths (such as the " +
               "name, '/', the name and \".csv\") would be " +
               std::to_string(longestArchiveEntryPathFor(characters)) +
               " characters long, and they may have " + "at most " + std::to_string(longestArchiveEntryPath) +
               " so that the archive unpacks on Windows, so the name may have at most " +
               std::to_string((longestArchiveEntryPath - CustomerFiles::longestEntryPathExtra) / 2) +
               " characters";
    return std::nullopt;
}

std::optional<std::string> customerNameBlankProblem(std::string_view name) {
    const auto isBlank = [](char32_t code) { return code == U' ' || code == U'\u00A0'; };
    const std::u32string codes = codePointsFromUtf8(name);
    // Tested before the last character, because a name of blanks also ends with one.
    if (!codes.empty() && std::all_of(codes.begin(), codes.end(), isBlank))
        return "is only blanks; it must name a folder that can be told apart from others";
    // Leading blanks pass: " Acme" is accepted here and "Acme " is not.
    if (!codes.empty() && isBlank(codes.back()))
        return "ends with a blank, which cannot be seen and which some file systems drop from folder names";
    return std::nullopt;
}

std::optional<std::string> titleNamesProblem(std::string_view surveyor, std::string_view location) {
    const std::size_t surveyorLength = codePointsFromUtf8(surveyor).size();
    const std::size_t locationLength = codePointsFromUtf8(location).size();
    const std::string most = "; the report's title line holds at most " + std::to_string(longestTitleNames) +
                             " characters of the two names";
    // Each name is tested alone first, so that the message blames one entry where one is enough: a
    // surveyor of 65514 characters is refused by itself, while 40000 and 30000 fail only together.
    if (surveyorLength > longestTitleNames)
        return "Surveyor Name is " + std::to_string(surveyorLength) + " characters long" + most;
    if (locationLength > longestTitleNames)
        return "Location Name is " + std::to_string(locationLength) + " characters long" + most;
    if (surveyorLength + locationLength > longestTitleNames)
        return "Surveyor Name and Location Name are " + std::to_string(surveyorLength + locationLength) +
               " characters long together" + most;
    return std::nullopt;
}

std::string depthRangeAccepted() {
    return "a whole number of metres from " + std::to_string(smallestDepthRange) + " up";
}

std::string latitudeAccepted() {
    return "a number of degrees from -90 to 90";
}

std::string longitudeAccepted() {
    return "a number of degrees from -180 to 180";
}

std::optional<std::string> depthRangeProblem(std::int64_t depthRange) {
    if (depthRange >= smallestDepthRange)
        return std::nullopt;
    return "Depth Range must be " + depthRangeAccepted() + ", got " + std::to_string(depthRange);
}

std::optional<std::string> latitudeProblem(double latitude) {
    return coordinateProblem("Latitude", latitude, 90, latitudeAccepted());
}

std::optional<std::string> longitudeProblem(double longitude) {
    return coordinateProblem("Longitude", longitude, 180, longitudeAccepted());
}

EntriesRefused::EntriesRefused(std::vector<Refusal> refusals)
    : ScanInputError(refusalText(refusals)), refusals_(std::move(refusals)) {}

std::string refusalText(const std::vector<Refusal>& refusals) {
    if (refusals.size() == 1)
        return refusals.front().reason;
    const auto settings = static_cast<std::size_t>(std::count_if(
        refusals.begin(), refusals.end(), [](const Refusal& refusal) { return !refusal.entry; }));
    const std::size_t entries = refusals.size() - settings;
    std::string text;
    if (entries > 0)
        text = std::to_string(entries) + (entries == 1 ? " entry" : " entries");
    if (settings > 0)
        text += (text.empty() ? "" : " and ") + std::to_string(settings) +
                (settings == 1 ? " setting" : " settings");
    text += " cannot be used:";
    for (const Refusal& refusal : refusals)
        text += "\n" + refusal.reason;
    return text;
}

std::vector<Refusal> scanInputRefusals(const SurveyState& state, const Settings& settings,
                                       const std::filesystem::path& workingFolder) {
    std::vector<Refusal> refusals;
    if (state.customer) {
        const std::size_t before = refusals.size();
        refuse(refusals, Entry::customerName, "Customer Name", customerNameBlankProblem(*state.customer));
        if (refusals.size() == before)
            refuse(refusals, Entry::customerName, "Customer Name",
                   customerNameProblem(*state.customer, fileNameLimit(workingFolder)));
    }
    if (state.surveyor)
        refuse(refusals, Entry::surveyorName, "Surveyor Name", reportTextProblem(*state.surveyor));
    refuse(refusals, Entry::depthRange, "", depthRangeProblem(state.depthRange));
    refuse(refusals, Entry::latitude, "", latitudeProblem(state.latitude));
    refuse(refusals, Entry::longitude, "", longitudeProblem(state.longitude));
    refuse(refusals, Entry::locationName, "Location Name", reportTextProblem(state.locationName));
    if (auto problem = titleNamesProblem(state.surveyor.value_or(""), state.locationName))
        refusals.push_back(
            {problem->rfind("Location Name", 0) == 0 ? Entry::locationName : Entry::surveyorName, *problem});
    if (settings.mapBase)
        refuse(refusals, std::nullopt, "The setting links/map_base", reportTextProblem(*settings.mapBase));
    if (settings.makerUrl)
        refuse(refusals, std::nullopt, "The setting links/maker_url", reportTextProblem(*settings.makerUrl));
    return refusals;
}

void checkScanInputs(const SurveyState& state, const Settings& settings,
                     const std::filesystem::path& workingFolder) {
    if (std::vector<Refusal> refusals = scanInputRefusals(state, settings, workingFolder); !refusals.empty())
        throw EntriesRefused(std::move(refusals));
}

} // namespace survey
