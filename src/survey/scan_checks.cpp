#include "scan_checks.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "core/text_encoding.h"

namespace survey {

namespace {

std::string codePoint(char32_t code) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(code));
    return text;
}

bool isControl(char32_t code) {
    return code < 0x20 || (code >= 0x7F && code < 0xA0);
}

void refuse(const std::string& what, const std::optional<std::string>& problem) {
    if (problem)
        throw ScanInputError(what + " " + *problem);
}

void refuse(const std::optional<std::string>& problem) {
    if (problem)
        throw ScanInputError(*problem);
}

/// A number as short as it reads back the same: 91, -90.5, 1e+300, nan, inf.
std::string shownNumber(double value) {
    if (std::isnan(value))
        return "nan";
    char text[64];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : std::to_string(value);
}

std::optional<std::string> coordinateProblem(const char* entry, double value, double limit,
                                             const std::string& accepted) {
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
    if (!codes.empty() && std::all_of(codes.begin(), codes.end(), isBlank))
        return "is only blanks; it must name a folder that can be told apart from others";
    if (!codes.empty() && isBlank(codes.back()))
        return "ends with a blank, which cannot be seen and which some file systems drop from folder names";
    return std::nullopt;
}

std::optional<std::string> titleNamesProblem(std::string_view surveyor, std::string_view location) {
    const std::size_t surveyorLength = codePointsFromUtf8(surveyor).size();
    const std::size_t locationLength = codePointsFromUtf8(location).size();
    const std::string most = "; the report's title line holds at most " + std::to_string(longestTitleNames) +
                             " characters of the two names";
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

void checkScanInputs(const SurveyState& state, const Settings& settings,
                     const std::filesystem::path& workingFolder) {
    if (state.customer) {
        refuse("Customer Name", customerNameBlankProblem(*state.customer));
        refuse("Customer Name", customerNameProblem(*state.customer, fileNameLimit(workingFolder)));
    }
    if (state.surveyor)
        refuse("Surveyor Name", reportTextProblem(*state.surveyor));
    refuse(depthRangeProblem(state.depthRange));
    refuse(latitudeProblem(state.latitude));
    refuse(longitudeProblem(state.longitude));
    refuse("Location Name", reportTextProblem(state.locationName));
    if (auto problem = titleNamesProblem(state.surveyor.value_or(""), state.locationName))
        throw ScanInputError(*problem);
    if (settings.mapBase)
        refuse("The setting links/map_base", reportTextProblem(*settings.mapBase));
    if (settings.makerUrl)
        refuse("The setting links/maker_url", reportTextProblem(*settings.makerUrl));
}

} // namespace survey
