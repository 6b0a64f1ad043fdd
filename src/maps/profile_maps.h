#pragma once

#include <QImage>

#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <future>
#include <ostream>
#include <string>
#include <vector>

#include "core/serial_worker.h"
#include "maps/plot_figure.h"
#include "maps/terrace_view.h"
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

/// The four maps of a profile worked out, everything that needs no widgets: what drawing them takes.
struct ProfileMaps {
    std::string customer;                 // named in the figures' window titles
    std::filesystem::path folder;         // the customer folder, where saving a figure starts
    FilledContours depthSection;          // figure 1: the masked depth section
    FilledContours site;                  // figure 2: the site's latitude and longitude
    std::vector<Point2> line;             // figure 3: the centre band, in file order
    std::array<AxisSpan, 3> terraceSpans; // figure 4: surface, depth and Res
    std::vector<TerraceLayer> terraces;   // figure 4: one flat layer per band
    std::vector<double> levels;           // the contour levels, for the colour bars
    std::vector<std::string> labels;      // the colour bars' texts at the levels
};

/// Reads the customer's profile data file (CustomerFiles::dataFile), prints the "horizontal", "vertical"
/// and "Res" column listings to `out` and works out the four maps: the triangulations, the mask, the bands
/// and the levels. Runs on any thread. Needs `customerFolder` and `customer` set. Throws on the first
/// failure, after the listings when the file could be read.
ProfileMaps workOutProfileMaps(const SurveyState& state, std::ostream& out);

/// Builds the four figures hidden in the set of open figures and renders each into its image, handing it
/// to `handOff` under the name of its image file as soon as it is rendered; figures 3 and 4 come first,
/// then 1 and 2. A throw from `handOff` stops the rendering, leaving the figures built. Renders onto the
/// blank images of `headStart`, if given. Needs a QApplication and runs on its thread.
void drawProfileMaps(ProfileMaps maps, const FigureHandOff& handOff, MapsHeadStart* headStart = nullptr);

} // namespace survey
