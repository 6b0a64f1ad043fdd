#pragma once

#include <ostream>
#include <string>

#include "core/clock.h"
#include "core/settings.h"
#include "report/report_figures.h"
#include "survey/scan_checks.h"
#include "survey/survey_state.h"

namespace survey {

/// The report's time stamp, "%d-%b-%Y (%H:%M:%S.%f)" with English month abbreviations in any locale:
/// "07-Jun-2026 (09:05:03.500000)".
std::string reportTimeStamp(const LocalTime& time);

/// Refuses, before a scan writes anything, a text of the report that holds a character no installed font
/// can draw: the surveyor, location and customer names and the two addresses. Throws ScanInputError naming
/// the entry or setting, the character and its script. Needs a QGuiApplication.
void checkReportTextsDrawable(const SurveyState& state, const Settings& settings);

/// Writes the three-page survey report `customerFolder`/`customer`.pdf from the survey record, the images
/// 4.png, 1.png, 2.png and 3.png of the customer folder, the map base address and the maker's address,
/// and prints "Current Timestamp :  " + the time stamp on `out`.
/// The file appears only complete: it is composed in memory, written to a temporary file in the customer
/// folder and renamed over the report, so a failure leaves any earlier report as it was.
/// With `figures`, the figures handed over there are embedded instead of the files decoded again; the
/// files must still be there as PNG images.
/// A report whose texts are all Latin-1 is drawn in the core fonts; one with any other character in
/// embedded fonts (TextFonts), in the same page flow.
/// An unset surveyor name prints as empty text. Throws (ReportError, SettingsError, std::runtime_error)
/// for a missing image, a PNG that cannot be read, a character no installed font can draw, an unset customer
/// name, folder or third source depth, a missing links/map_base or links/maker_url setting, or a file that
/// cannot be written.
void writeSurveyReport(const SurveyState& state, const Settings& settings, const Clock& clock,
                       std::ostream& out, ReportFigures* figures = nullptr);

} // namespace survey
