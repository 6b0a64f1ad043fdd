#pragma once

#include <QImage>

#include <functional>
#include <ostream>
#include <string>

#include "maps/figure_registry.h"
#include "survey/survey_state.h"

namespace survey {

/// Receives each figure as it is drawn, under the name of its image file ("1.png"), on the calling thread.
using FigureHandOff = std::function<void(const std::string& file, QImage image)>;

/// Reads the profile data file path + "/" + CustomerName + ".csv", prints the "horizontal", "vertical" and
/// "Res" column listings to `out`, builds the four figures hidden in the set of open figures and saves them
/// as 1.png to 4.png in the customer folder, in that order; all four files are written when it returns.
/// Hands each drawn figure to `handOff`, if given, before its file is written.
/// Needs `path` and `CustomerName` set. Needs a QApplication and runs on its thread.
/// Throws on the first failure; images saved and figures built before it stay.
void drawProfileMaps(const SurveyState& state, std::ostream& out, const FigureHandOff& handOff = {});

} // namespace survey
