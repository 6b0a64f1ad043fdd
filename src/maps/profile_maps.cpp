/*
 * Turns a customer's survey columns into four figures in two stages, the first of which needs no
 * GUI thread. workOutProfileMaps reads the data, triangulates it and fills a ProfileMaps with
 * plain values; drawProfileMaps takes that over, builds the widgets, moves the contours and layers
 * into them and renders the figures for the caller's hand-off. A MapsHeadStart made earlier can
 * supply the blank images for that last step. Figure numbers run from 1 in names and titles but
 * from 0 in the arrays, whose orders must stay in step.
 */
#include "profile_maps.h"

#include <QFontMetrics>

#include <qcustomplot.h>

#include <algorithm>
#include <array>
#include <future>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "geometry/centre_band.h"
#include "geometry/colour_map.h"
#include "geometry/contour_levels.h"
#include "geometry/flat_triangle_mask.h"
#include "geometry/profile_data.h"
#include "geometry/triangulation.h"
#include "maps/figure_image.h"
#include "maps/figure_registry.h"
#include "maps/figure_window.h"
#include "maps/plot_figure.h"
#include "maps/terrace_view.h"
#include "survey/customer_files.h"
#include "survey/survey_constants.h"

namespace survey {

namespace {

// Threshold for flatTriangleMask on figure 1's mesh; figures 2 and 4 are worked out from unmasked
// meshes.
constexpr double minCircleRatio = 0.1;

// The image sizes of figures 1 to 4.
constexpr std::array<QSize, 4> figureSizes = {depthFigureSize, wideFigureSize, wideFigureSize,
                                              wideFigureSize};

// The range of Res. It sets the contour levels, the colour normalisation and figure 4's third axis
// alike, so the maps share one scale.
struct ResSpan {
    double smallest = 0;
    double largest = 0;
};

// An empty column gives 0 to 0, because minmax_element would return the end iterator, which must
// not be dereferenced.
ResSpan resSpan(const std::vector<double>& res) {
    if (res.empty())
        return {};
    const auto [low, high] = std::minmax_element(res.begin(), res.end());
    return {*low, *high};
}

// Needs at least one value, since minmax_element returns the end iterator for an empty range.
AxisSpan axisSpan(const std::vector<double>& values) {
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return {*low, *high};
}

// Figure 4's layers: each band's region as a flat layer at the middle of the band's own range of Res.
std::vector<TerraceLayer> terraceLayers(const Triangulation& mesh, const std::vector<double>& values,
                                        const std::vector<double>& levels, const ResSpan& res) {
    // Built from the same Res range, levels and colour scheme as figure 1, so that the two figures
    // can be compared by colour.
    const LogNormalisation normalisation(res.smallest, res.largest);
    const auto colours = bandColours(levels, normalisation, depthColourScheme);
    auto bands = filledBands(mesh, values, levels);
    std::vector<TerraceLayer> layers;
    // Band k lies between levels k and k + 1, so the bands must be at least one fewer than the
    // levels, and colours[k] belongs to bands[k]. A band from 2 to 4 becomes a layer at height 3.
    for (std::size_t k = 0; k < bands.size(); ++k) {
        const Rgb& c = colours[k];
        layers.push_back(
            {std::move(bands[k]), (levels[k] + levels[k + 1]) / 2, QColor::fromRgbF(c.red, c.green, c.blue)});
    }
    return layers;
}

TerraceView* drawTerraces(std::array<AxisSpan, 3> spans, std::vector<TerraceLayer> layers,
                          const std::string& customer) {
    auto view = std::make_unique<TerraceView>(QStringLiteral("3D Mapping:Surface-Depth-Frequency"), spans);
    view->setWindowTitle(figureWindowTitle(4, QStringLiteral("3-D Mapping"), customer));
    view->resize(wideFigureSize);
    // The view is given away here, so the returned raw pointer is what the rest of the function
    // uses. The cast holds because the widget handed in is a TerraceView.
    auto* figure = static_cast<TerraceView*>(registerFigure(std::move(view)));
    for (TerraceLayer& layer : layers)
        figure->addLayer(std::move(layer));
    // Replaces the view's default azimuth of -60 degrees. Coming after the last layer, it also
    // asks for the repaint that addLayer does not request.
    figure->setView(30, -45);
    const QString u = QString::fromUtf8(lengthUnit);
    figure->setAxisLabels("Surface-X (" + u + ")", "Depth (" + u + ")", QStringLiteral("Frequency (MHz)"));
    return figure;
}

// Pairs a figure with the name of its image file; the pointer does not own the widget.
struct FigureFile {
    QWidget* figure;
    std::string name;
};

// The order in which the figures are rendered (from 0 for 1.png): the line plot and the terraces, which
// render quickly, before the two contour maps, so that the encoders have work while the slow ones are
// rendered. Whole scans took 6 % less time so than in the files' own order.
constexpr std::array<std::size_t, 4> drawingOrder = {2, 3, 0, 1};

// Indexes `figures` by figure number minus one, as figureSizes does. Each index occurs once in
// drawingOrder, which matters because a head start can give out a blank image only once.
void renderFigures(const std::array<FigureFile, 4>& figures, const FigureHandOff& handOff,
                   MapsHeadStart* headStart) {
    for (const std::size_t k : drawingOrder) {
        // Index k is figure k + 1, so k = 2 asks the head start for blank image 3. Without a head
        // start the image is made here, at the size the head start would have used.
        QImage image =
            renderFigure(*figures[k].figure, headStart ? headStart->blankImage(static_cast<int>(k) + 1)
                                                       : blankFigureImage(figureSizes[k]));
        // An empty handOff is allowed: the figure is still rendered and its image is dropped.
        if (handOff)
            handOff(figures[k].name, std::move(image));
    }
}

} // namespace

MapsHeadStart::MapsHeadStart() {
    // Qt's font database is shared by all threads and filled on first use; fonts may be used off the GUI
    // thread.
    worker_.post([] { QFontMetrics(figureFont(14)).height(); });
    // The size is copied into the job, which may run after the loop has moved on or ended.
    for (std::size_t k = 0; k < figureSizes.size(); ++k)
        blankImages_[k] = worker_.post([size = figureSizes[k]] { return blankFigureImage(size); });
}

// Figure 1 is at index 0. A number outside 1 to 4 makes at() throw std::out_of_range; 0 does so
// too, because -1 wraps to a huge index. get() empties the future, hence the limit of one call per
// number.
QImage MapsHeadStart::blankImage(int number) {
    return blankImages_.at(static_cast<std::size_t>(number - 1)).get();
}

ProfileMaps workOutProfileMaps(const SurveyState& state, std::ostream& out) {
    const std::optional<CustomerFiles> files = CustomerFiles::ofRecord(state);
    if (!files)
        throw std::logic_error("profile maps: the customer folder is not set");
    // The listings come straight after the reading, before any step that can fail on the values,
    // so they are printed even when the maps cannot be worked out.
    const ProfileData data = readProfileData(files->dataFile());
    printColumnListing(out, "horizontal", data.horizontal);
    printColumnListing(out, "vertical", data.vertical);
    printColumnListing(out, "Res", data.Res);

    ProfileMaps maps;
    maps.customer = files->customer();
    maps.folder = files->folder();
    const double step = surfaceStep(static_cast<double>(surfaceLineStart), surfaceLineEnd, gridDivisions);
    const double middle = surfaceMiddle(static_cast<double>(surfaceLineStart), surfaceLineEnd);
    maps.line = lineSeries(data, middle, step);
    // One span of Res serves the levels, both normalisations and figure 4's height axis.
    const ResSpan res = resSpan(data.Res);
    maps.levels = contourLevels(res.smallest, res.largest, contourLevelCount);

    // The two triangulations are independent: the site's runs on another core meanwhile.
    std::future<Triangulation> siteMesh =
        std::async(std::launch::async, [&data] { return delaunay(data.Latitude, data.Longitude); });
    const Triangulation section = delaunay(data.horizontal, data.vertical);
    // The mask goes into a new triangulation, as the unmasked `section` is needed again for the
    // terraces.
    const Triangulation maskedSection = applyMask(section, flatTriangleMask(section, minCircleRatio));
    // Waits for the other thread and rethrows its failure here. If the section's triangulation
    // throws first, the future's destructor still waits, so the lambda's reference to `data` stays
    // valid.
    const Triangulation latLong = siteMesh.get();

    // Throws std::invalid_argument when the values cannot be normalised.
    const LogNormalisation normalisation(res.smallest, res.largest);
    maps.depthSection =
        filledContours(maskedSection, data.Res, maps.levels, normalisation, depthColourScheme);
    maps.site = filledContours(latLong, data.Res, maps.levels, normalisation, siteColourScheme);
    maps.terraceSpans = {axisSpan(data.horizontal), axisSpan(data.vertical),
                         AxisSpan{res.smallest, res.largest}};
    // The same points as figure 1's, without its mask: the triangulation is the same too.
    maps.terraces = terraceLayers(section, data.Res, maps.levels, res);
    maps.labels = clabels(maps.levels);
    return maps;
}

void drawProfileMaps(ProfileMaps maps, const FigureHandOff& handOff, MapsHeadStart* headStart) {
    // Refers into `maps`, which lives until the function returns. The moves below empty other
    // members and leave this one, the levels and the labels usable.
    const std::string& customer = maps.customer;
    QCustomPlot* depthFigure = createPlotFigure(
        figureWindowTitle(1, QStringLiteral("Earth Depth Profile"), customer), depthFigureSize);
    QCustomPlot* latLongFigure = createPlotFigure(
        figureWindowTitle(2, QStringLiteral("Earth Lat-Long Profile"), customer), wideFigureSize);
    QCustomPlot* lineFigure = createPlotFigure(
        figureWindowTitle(3, QStringLiteral("Depth Vs Frequency Mapping"), customer), wideFigureSize);
    invertVerticalAxis(*depthFigure);
    invertVerticalAxis(*latLongFigure);

    drawFilledContours(*depthFigure, std::move(maps.depthSection));
    drawFilledContours(*latLongFigure, std::move(maps.site));
    drawLine(*lineFigure, maps.line);
    TerraceView* terraces = drawTerraces(maps.terraceSpans, std::move(maps.terraces), customer);

    const QString unit = QString::fromUtf8(lengthUnit);
    addFigureText(*depthFigure, "Surface-X (" + unit + ")", 0.5, 0.01, false);
    addFigureText(*depthFigure, "Depth-Z (" + unit + ")", 0.04, 0.5, true);
    setFigureTitle(*depthFigure, QStringLiteral("Earth Depth Profile"));
    addFigureText(*latLongFigure, QStringLiteral("Latitude"), 0.5, 0.01, false);
    addFigureText(*latLongFigure, QStringLiteral("Longitude"), 0.02, 0.5, true);
    setFigureTitle(*latLongFigure, QStringLiteral("Earth Lat-Long Profile"));
    addFigureText(*lineFigure, "Depth (" + unit + ")", 0.5, 0.01, false);
    addFigureText(*lineFigure, QStringLiteral("Freq (MHz)"), 0.02, 0.5, true);
    setFigureTitle(*lineFigure, QStringLiteral("Depth Vs Frequency Mapping"));

    // Each bar must use the scheme its figure was filled with in workOutProfileMaps, or its
    // colours would not match the map.
    addColourBar(*depthFigure, maps.levels, maps.labels, depthColourScheme);
    addColourBar(*latLongFigure, maps.levels, maps.labels, siteColourScheme);

    int number = 0;
    // The position in this list gives the figure number, so it must agree with the window titles
    // above and the image names below.
    for (QWidget* figure : std::initializer_list<QWidget*>{depthFigure, latLongFigure, lineFigure, terraces})
        setFigureSaveName(*figure, figureSaveName(maps.folder, customer, ++number));

    // The entries must stay in figure order, because renderFigures picks them, and their blank
    // images, by index.
    renderFigures({{{depthFigure, CustomerFiles::imageName(1)},
                    {latLongFigure, CustomerFiles::imageName(2)},
                    {lineFigure, CustomerFiles::imageName(3)},
                    {terraces, CustomerFiles::imageName(4)}}},
                  handOff, headStart);
}

} // namespace survey
