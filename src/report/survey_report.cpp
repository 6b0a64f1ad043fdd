#include "survey_report.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <vector>

#include "core/decimal_text.h"
#include "core/file_system.h"
#include "core/text_encoding.h"
#include "report/pdf_document.h"
#include "report/pdf_image.h"
#include "report/report_fonts.h"
#include "survey/customer_files.h"
#include "survey/survey_constants.h"

namespace survey {

namespace {

// The returned reference points into `value`, so that optional must outlive it;
// `writeSurveyReport` passes members of its `state`.
const std::string& required(const std::optional<std::string>& value, const char* what) {
    if (!value)
        throw std::runtime_error(std::string("the survey report needs ") + what + ", which has no value yet");
    return *value;
}

const std::string& requiredSetting(const std::optional<std::string>& value, const char* key,
                                   const Settings& settings) {
    if (!value)
        throw SettingsError(std::string("the survey report needs the setting ") + key +
                            ", which is not set in " + settingsFileText(settings));
    return *value;
}

std::string titleText(const SurveyState& state) {
    return "Survey Report for  " + state.surveyor.value_or("") + " (" + state.locationName + ")";
}

std::string sourceLine(int number, double depth) {
    return "Source " + std::to_string(number) + " : " + decimalText(depth) + " (m)";
}

// Dereferences `state.customer` unchecked, so call it after `required` has accepted the customer.
// Each string becomes one cell, which never wraps, so long text must be split here by hand.
std::vector<std::string> detailLines(const SurveyState& state) {
    if (!state.sourceDepths.third)
        throw std::runtime_error("the survey report needs the third source depth, which has not been drawn");
    return {
        "Customer Name: " + *state.customer,
        "Surveyor Name: " + state.surveyor.value_or(""),
        "Latitude: " + state.latitudeText,
        "Longitude: " + state.longitudeText,
        "Surface Type: " + std::string(surfaceType),
        sourceLine(1, state.sourceDepths.first),
        sourceLine(2, state.sourceDepths.second),
        sourceLine(3, *state.sourceDepths.third),
        "Reports are generated based on the unit's inbuilt sensors which survey the geological structure,",
        "geography of the area and the required tolerance. Then the equipment does the necessary calculation",
        "to arrive at result. Depending on the rock permiability factor,the quality,quantity and quantum of ",
        "water is projected. This projection is true to (90 to 97 %), except where some Morphological "
        "Structure",
        " may be in varied condition or any human errors encountered during survey.",
    };
}

/// A figure for the report: the one handed over in memory, or else the file decoded. Either way the file
/// must be there as a PNG image.
FlateImage figure(const CustomerFiles& files, int number, ReportFigures* handed) {
    const std::string name = CustomerFiles::imageName(number);
    const std::filesystem::path file = files.inFolder(name);
    if (handed) {
        if (std::optional<FlateImage> image = handed->take(name)) {
            checkPngFigure(file);
            return std::move(*image);
        }
    }
    return deflateImage(readPngFigure(file));
}

/// Core fonts when every text is Latin-1, so such a report stays as small and plain as it always was.
TextFonts fontsFor(const std::vector<std::string>& texts) {
    for (const std::string& text : texts)
        for (const char32_t code : codePointsFromUtf8(text))
            if (!isLatin1(code))
                return TextFonts::embedded;
    return TextFonts::core;
}

} // namespace

void checkReportTextsDrawable(const SurveyState& state, const Settings& settings) {
    const std::pair<const char*, const std::optional<std::string>*> texts[] = {
        {"Customer Name", &state.customer},
        {"Surveyor Name", &state.surveyor},
        {"The setting links/map_base", &settings.mapBase},
        {"The setting links/maker_url", &settings.makerUrl},
    };
    const auto refuse = [](const char* what, const std::string& text) {
        if (const auto character = undrawableCharacter(text))
            throw ScanInputError(std::string(what) + " holds " + *character +
                                 ", which no installed font can draw in the report");
    };
    for (const auto& [what, text] : texts)
        if (*text)
            refuse(what, **text);
    refuse("Location Name", state.locationName);
}

// Day 5, tm_mon 2, tm_year 124, 09:07:03 and 42 microseconds give "05-Mar-2024 (09:07:03.000042)".
std::string reportTimeStamp(const LocalTime& time) {
    static constexpr std::array<const char*, 12> months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::tm& at = time.calendar;
    // A month outside 0 to 11 prints as Jan instead of indexing past the table.
    const int month = at.tm_mon >= 0 && at.tm_mon < 12 ? at.tm_mon : 0;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%02d-%s-%04d (%02d:%02d:%02d.%06d)", at.tm_mday, months[month],
                  at.tm_year + 1900, at.tm_hour, at.tm_min, at.tm_sec, time.microsecond);
    return buffer;
}

void writeSurveyReport(const SurveyState& state, const Settings& settings, const Clock& clock,
                       std::ostream& out, ReportFigures* figures) {
    required(state.customerFolder, "the customer folder");
    required(state.customer, "a customer name");
    const CustomerFiles files = CustomerFiles::ofRecord(state).value();
    const std::string& mapBase = requiredSetting(settings.mapBase, "links/map_base", settings);
    const std::string& makerUrl = requiredSetting(settings.makerUrl, "links/maker_url", settings);
    const std::vector<std::string> lines = detailLines(state);
    const auto image = [&](int number) { return figure(files, number, figures); };

    const std::string mapLink = mapBase + "/maps/@" + state.latitudeText + "," + state.longitudeText + ",20z";
    const std::string title = titleText(state);
    std::vector<std::string> texts = lines;
    texts.insert(texts.end(), {title, mapLink, makerUrl});
    const TextFonts fonts = fontsFor(texts);
    if (fonts == TextFonts::embedded)
        for (const std::string& text : texts)
            if (const auto character = undrawableCharacter(text))
                throw ReportError("the report cannot draw " + *character + ": no installed font holds it");

    const LocalTime now = clock.now();
    PDF pdf(fonts);
    pdf.aliasNbPages("{nb}");
    pdf.setInfo({"Survey Report \u2014 " + files.customer(), state.surveyor.value_or(""), state.locationName,
                 "Survey Form " SURVEY_FORM_VERSION, now});
    pdf.addPage();

    const std::string stamp = reportTimeStamp(now);
    out << "Current Timestamp : " << ' ' << stamp << std::endl;

    pdf.setFont("Times", "", 20);
    pdf.cell(40, 0);
    pdf.cell(0, 10, titleText(state), true);
    pdf.setFont("Times", "", 15);
    pdf.cell(60, 0);
    pdf.cell(0, 10, stamp, true);
    pdf.image(image(4), 200, 110);
    pdf.cell(0, 10, "", true);
    pdf.image(image(1), 200, 100);
    pdf.cell(0, 10, "", true);
    pdf.image(image(2), 200, 110);
    pdf.cell(20, 0);
    pdf.cell(0, 10, mapLink, true, PDF::Align::Left, TextLink{mapLink});
    pdf.image(image(3), 200, 110);
    pdf.setFont("Times", "", 20);
    pdf.cell(30, 0);
    pdf.cell(0, 10, titleText(state), true);
    pdf.setFont("Times", "B", 12);
    for (const std::string& line : lines) {
        pdf.cell(10, 0);
        pdf.cell(0, 10, line, true);
    }
    pdf.cell(40, 0);
    const std::string makerLine = "For more information refer to: ";
    pdf.cell(0, 10, makerLine + makerUrl, true, PDF::Align::Left, TextLink{makerUrl, makerLine.size()});

    writeFileAtomically(files.report(), pdf.output(), "the report " + files.textInFolder(files.reportName()));
}

} // namespace survey
