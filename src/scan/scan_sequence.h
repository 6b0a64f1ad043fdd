#pragma once

#include "scan/scan_services.h"
#include "survey/form_view.h"
#include "survey/survey_state.h"

namespace survey {

/// The message shown when every entry of the form is empty.
inline constexpr const char* emptyFormMessage = "Fill the form above to Proceed";

/// The Profile Scan: completeness check, intake, customer folder, profile data file, depth range and unit
/// check, synthesis, maps, report, display and archive, in that order.
/// Returns false when the completeness check refused an empty form (the message is then on the form);
/// returns true when the scan ran to its end. Any other failure ends the scan with an exception;
/// nothing written before it is removed.
bool runProfileScan(SurveyState& state, FormView& form, ScanServices& services);

} // namespace survey
