#pragma once

#include <QImage>

#include <array>
#include <cstddef>
#include <functional>
#include <future>
#include <ostream>
#include <string>

#include "core/serial_worker.h"
#include "maps/figure_registry.h"
#include "survey/survey_state.h"

namespace survey {

/// Receives each figure as it is drawn, under the name of its image file ("1.png"), on the calling thread.
using FigureHandOff = std::function<void(const std::string& file, QImage image)>;

/// The part of drawing the maps that needs no profile: looking up the figures' font and making the four
/// blank images ready, whose memory a fresh process touches for the first time. Both are slow on a cold
/// start; made before the unit is probed, this does them on a background thread while the unit answers and
/// the profile is written. The maps come out the same with or without it. Needs a Qt GUI application;
/// waits for its thread when destroyed.
class MapsHeadStart {
public:
    MapsHeadStart();

    /// The blank image of figure `number` (1 to 4), waiting for it if need be. Each is taken once.
    QImage blankImage(int number);

private:
    SerialWorker worker_;
    std::array<std::future<QImage>, 4> blankImages_;
};

/// Reads the customer's profile data file (CustomerFiles::dataFile), prints the "horizontal", "vertical"
/// and "Res" column listings to `out`, builds the four figures hidden in the set of open figures and saves
/// them as 1.png to 4.png in the customer folder, in that order; all four files are written when it returns.
/// Hands each figure to `handOff`, if given, as soon as it is drawn; figures 3 and 4 are drawn first. Draws
/// onto the blank images of `headStart`, if given.
/// Needs `customerFolder` and `customer` set. Needs a QApplication and runs on its thread.
/// Throws on the first failure; images saved and figures built before it stay.
void drawProfileMaps(const SurveyState& state, std::ostream& out, const FigureHandOff& handOff = {},
                     MapsHeadStart* headStart = nullptr);

} // namespace survey
