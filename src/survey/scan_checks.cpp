#include "scan_checks.h"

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
        if (!isLatin1(code))
            return "holds " + codePoint(code) + " (character " + std::to_string(position) +
                   "), which the report's fonts cannot print: they carry Latin-1 characters only";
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
    return std::nullopt;
}

void checkScanInputs(const SurveyState& state, const Settings& settings,
                     const std::filesystem::path& workingFolder) {
    if (state.customer)
        refuse("Customer Name", customerNameProblem(*state.customer, fileNameLimit(workingFolder)));
    if (state.surveyor)
        refuse("Surveyor Name", reportTextProblem(*state.surveyor));
    refuse("Location Name", reportTextProblem(state.locationName));
    if (settings.mapBase)
        refuse("The setting links/map_base", reportTextProblem(*settings.mapBase));
    if (settings.makerUrl)
        refuse("The setting links/maker_url", reportTextProblem(*settings.makerUrl));
}

} // namespace survey
