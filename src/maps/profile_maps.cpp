#include "profile_maps.h"

#include <QFontMetrics>

#include <qcustomplot.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <future>
#include <memory>
#include <stdexcept>
#include <vector>

#include "core/serial_worker.h"
#include "core/utf8_path.h"
#include "geometry/centre_band.h"
#include "geometry/colour_map.h"
#include "geometry/contour_levels.h"
#include "geometry/flat_triangle_mask.h"
#include "geometry/profile_data.h"
#include "geometry/triangulation.h"
#include "maps/figure_image.h"
#include "maps/figure_window.h"
#include "maps/plot_figure.h"
#include "maps/png_file.h"
#include "maps/terrace_view.h"
#include "survey/customer_files.h"
#include "survey/survey_constants.h"

namespace survey {

namespace {

constexpr double minCircleRatio = 0.1;

// The image sizes of figures 1 to 4.
constexpr std::array<QSize, 4> figureSizes = {depthFigureSize, wideFigureSize, wideFigureSize,
                                              wideFigureSize};

struct ResSpan {
    double smallest = 0;
    double largest = 0;
};

ResSpan resSpan(const std::vector<double>& res) {
    if (res.empty())
        return {};
    const auto [low, high] = std::minmax_element(res.begin(), res.end());
    return {*low, *high};
}

AxisSpan axisSpan(const std::vector<double>& values) {
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return {*low, *high};
}

// Figure 4: each band's region as a flat layer at the middle of the band's own range of Res.
TerraceView* drawTerraces(const ProfileData& data, const Triangulation& mesh,
                          const std::vector<double>& levels, const ResSpan& res,
                          const std::string& customer) {
    auto view = std::make_unique<TerraceView>(QStringLiteral("3D Mapping:Surface-Depth-Frequency"),
                                              std::array<AxisSpan, 3>{axisSpan(data.horizontal),
                                                                      axisSpan(data.vertical),
                                                                      AxisSpan{res.smallest, res.largest}});
    view->setWindowTitle(figureWindowTitle(4, QStringLiteral("3-D Mapping"), customer));
    view->resize(wideFigureSize);
    auto* figure = static_cast<TerraceView*>(registerFigure(std::move(view)));
    const LogNormalisation normalisation(res.smallest, res.largest);
    const auto colours = bandColours(levels, normalisation, depthColourScheme);
    auto bands = filledBands(mesh, data.Res, levels);
    for (std::size_t k = 0; k < bands.size(); ++k) {
        const Rgb& c = colours[k];
        figure->addLayer(
            {std::move(bands[k]), (levels[k] + levels[k + 1]) / 2, QColor::fromRgbF(c.red, c.green, c.blue)});
    }
    figure->setView(30, -45);
    const QString u = QString::fromUtf8(lengthUnit);
    figure->setAxisLabels("Surface-X (" + u + ")", "Depth (" + u + ")", QStringLiteral("Frequency (MHz)"));
    return figure;
}

struct FigureFile {
    QWidget* figure;
    std::string name;
};

// The order in which the figures are drawn (from 0 for 1.png): the line plot and the terraces, which draw
// quickly, before the two contour maps, so that the encoders have work while the slow ones are drawn.
// Whole scans took 6 % less time so than in the files' own order.
constexpr std::array<std::size_t, 4> drawingOrder = {2, 3, 0, 1};

// Each figure is drawn here while worker threads encode the ones before and write the files. The files are
// written in their own order, each once every figure before it is drawn, and none after one that fails, so
// a failure leaves what saving one by one would have left.
void saveFigures(const std::array<FigureFile, 4>& figures, const CustomerFiles& files,
                 const FigureHandOff& handOff, MapsHeadStart* headStart) {
    SerialWorker encoder;
    SerialWorker writer;
    std::array<std::shared_future<std::string>, 4> encoded;
    std::vector<std::future<void>> written;
    std::size_t nextToWrite = 0;
    auto failed = std::make_shared<std::atomic<bool>>(false);
    for (const std::size_t k : drawingOrder) {
        if (*failed)
            break;
        QImage image =
            renderFigure(*figures[k].figure, headStart ? headStart->blankImage(static_cast<int>(k) + 1)
                                                       : blankFigureImage(figureSizes[k]));
        encoded[k] = encoder.post([image] { return rgbaPng(image); }).share();
        for (; nextToWrite < figures.size() && encoded[nextToWrite].valid(); ++nextToWrite)
            written.push_back(writer.post(
                [png = encoded[nextToWrite], file = files.inFolder(figures[nextToWrite].name), failed] {
                    if (*failed)
                        return;
                    try {
                        writePngFile(png, file);
                    } catch (...) {
                        *failed = true;
                        throw;
                    }
                }));
        if (handOff)
            handOff(figures[k].name, std::move(image));
    }
    for (std::future<void>& file : written)
        file.get();
}

} // namespace

MapsHeadStart::MapsHeadStart() {
    // Qt's font database is shared by all threads and filled on first use; fonts may be used off the GUI
    // thread.
    worker_.post([] { QFontMetrics(figureFont(14)).height(); });
    for (std::size_t k = 0; k < figureSizes.size(); ++k)
        blankImages_[k] = worker_.post([size = figureSizes[k]] { return blankFigureImage(size); });
}

QImage MapsHeadStart::blankImage(int number) {
    return blankImages_.at(static_cast<std::size_t>(number - 1)).get();
}

void drawProfileMaps(const SurveyState& state, std::ostream& out, const FigureHandOff& handOff,
                     MapsHeadStart* headStart) {
    const std::optional<CustomerFiles> scanned = CustomerFiles::ofRecord(state);
    if (!scanned)
        throw std::logic_error("profile maps: the customer folder is not set");
    const CustomerFiles& files = *scanned;
    const ProfileData data = readProfileData(files.dataFile());
    printColumnListing(out, "horizontal", data.horizontal);
    printColumnListing(out, "vertical", data.vertical);
    printColumnListing(out, "Res", data.Res);

    const double step = surfaceStep(static_cast<double>(surfaceLineStart), surfaceLineEnd, gridDivisions);
    const double middle = surfaceMiddle(static_cast<double>(surfaceLineStart), surfaceLineEnd);
    const std::vector<Point2> line = lineSeries(data, middle, step);
    const ResSpan res = resSpan(data.Res);
    const std::vector<double> levels = contourLevels(res.smallest, res.largest, contourLevelCount);

    const std::string& customer = *state.customer;
    QCustomPlot* depthFigure = createPlotFigure(
        figureWindowTitle(1, QStringLiteral("Earth Depth Profile"), customer), depthFigureSize);
    QCustomPlot* latLongFigure = createPlotFigure(
        figureWindowTitle(2, QStringLiteral("Earth Lat-Long Profile"), customer), wideFigureSize);
    QCustomPlot* lineFigure = createPlotFigure(
        figureWindowTitle(3, QStringLiteral("Depth Vs Frequency Mapping"), customer), wideFigureSize);
    invertVerticalAxis(*depthFigure);
    invertVerticalAxis(*latLongFigure);

    // The two triangulations are independent: the site's runs on another core meanwhile.
    std::future<Triangulation> siteMesh =
        std::async(std::launch::async, [&data] { return delaunay(data.Latitude, data.Longitude); });
    const Triangulation section = delaunay(data.horizontal, data.vertical);
    const Triangulation maskedSection = applyMask(section, flatTriangleMask(section, minCircleRatio));
    const Triangulation latLong = siteMesh.get();

    // Throws std::invalid_argument when the values cannot be normalised, before any figure is filled.
    const LogNormalisation normalisation(res.smallest, res.largest);
    drawFilledContours(*depthFigure, maskedSection, data.Res, levels, normalisation, depthColourScheme);
    drawFilledContours(*latLongFigure, latLong, data.Res, levels, normalisation, siteColourScheme);
    drawLine(*lineFigure, line);

    // The same points as figure 1's, without its mask: the triangulation is the same too.
    TerraceView* terraces = drawTerraces(data, section, levels, res, customer);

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

    const std::vector<std::string> labels = clabels(levels);
    addColourBar(*depthFigure, levels, labels, depthColourScheme);
    addColourBar(*latLongFigure, levels, labels, siteColourScheme);

    saveFigures({{{depthFigure, CustomerFiles::imageName(1)},
                  {latLongFigure, CustomerFiles::imageName(2)},
                  {lineFigure, CustomerFiles::imageName(3)},
                  {terraces, CustomerFiles::imageName(4)}}},
                files, handOff, headStart);
}

} // namespace survey
