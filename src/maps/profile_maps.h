#pragma once

#include <ostream>

#include "maps/figure_registry.h"
#include "survey/survey_state.h"

namespace survey {

/// Reads the profile data file path + "/" + CustomerName + ".csv", prints the "horizontal", "vertical" and
/// "Res" column listings to `out`, builds the four figures hidden in the set of open figures and saves them
/// as 1.png to 4.png in the customer folder, in that order. Needs `path` and `CustomerName` set.
/// Needs a QApplication. Throws on the first failure; images saved and figures built before it stay.
void drawProfileMaps(const SurveyState& state, std::ostream& out);

} // namespace survey
