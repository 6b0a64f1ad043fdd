#include "plot_figure.h"

#include <QCoreApplication>

#include <qcustomplot.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <utility>

#include "maps/figure_registry.h"
#include "maps/filled_bands_plottable.h"

namespace survey {

namespace {

constexpr int tickPixels = 14;
constexpr int textPixels = 17;
constexpr int titlePixels = 22;

QColor toQColor(const Rgb& colour) {
    return QColor::fromRgbF(colour.red, colour.green, colour.blue);
}

AxisSpan span(std::span<const double> values) {
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return {*low, *high};
}

void styleAxis(QCPAxis* axis) {
    axis->setTickLabelFont(figureFont(tickPixels));
    axis->setLabel(QString());
}

QCPItemText* figureText(QCustomPlot& plot, const QString& text, int pixelSize) {
    auto* item = new QCPItemText(&plot);
    item->setClipToAxisRect(false);
    item->position->setType(QCPItemPosition::ptViewportRatio);
    item->setFont(figureFont(pixelSize));
    item->setText(text);
    item->setPadding(QMargins());
    return item;
}

} // namespace

QFont figureFont(int pixelSize) {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(pixelSize);
    return font;
}

QCustomPlot* createPlotFigure(const QString& windowTitle, QSize size) {
    auto plot = std::make_unique<QCustomPlot>();
    // The plot queues a full replot of itself for the event loop. The images are painted from the plot's
    // own state, and a window replots when it is first shown, so that replot would only cost time (tens of
    // milliseconds for the three plots) on the thread that draws.
    QCoreApplication::removePostedEvents(plot.get(), QEvent::MetaCall);
    plot->setWindowTitle(windowTitle);
    plot->resize(size);
    plot->setBackground(Qt::white);
    plot->setFont(figureFont(tickPixels));
    QCPAxisRect* area = plot->axisRect();
    // Room for the title above and for the figure texts left and below; tick labels that would stick out
    // of the reserved margins are dropped by the plot, so the margins are generous.
    area->setAutoMargins(QCP::msRight);
    area->setMargins(QMargins(105, 60, 0, 62));
    area->setMinimumMargins(QMargins(0, 0, 30, 0));
    for (QCPAxis* axis : area->axes())
        styleAxis(axis);
    plot->setAntialiasedElements(QCP::aePlottables | QCP::aeItems);
    plot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    return static_cast<QCustomPlot*>(registerFigure(std::move(plot)));
}

void invertVerticalAxis(QCustomPlot& plot) {
    plot.yAxis->setRangeReversed(true);
}

FilledContours filledContours(const Triangulation& mesh, std::span<const double> values,
                              const std::vector<double>& levels, const LogNormalisation& normalisation,
                              const std::string& colourMap) {
    // The axes span the points that the triangles use; when the mask has left none, all the points.
    std::vector<double> us;
    std::vector<double> vs;
    for (const auto& tri : mesh.triangles)
        for (const int i : tri) {
            us.push_back(mesh.points[static_cast<std::size_t>(i)].u);
            vs.push_back(mesh.points[static_cast<std::size_t>(i)].v);
        }
    if (us.empty())
        for (const Point2& p : mesh.points) {
            us.push_back(p.u);
            vs.push_back(p.v);
        }
    if (us.empty())
        throw std::invalid_argument("filled contours: the mesh has no points");
    return {filledBands(mesh, values, levels), bandColours(levels, normalisation, colourMap), span(us),
            span(vs)};
}

void drawFilledContours(QCustomPlot& plot, FilledContours contours) {
    std::vector<QColor> colours;
    for (const Rgb& colour : contours.colours)
        colours.push_back(toQColor(colour));
    new FilledBandsPlottable(plot.xAxis, plot.yAxis, std::move(contours.bands), std::move(colours),
                             {contours.horizontal.low, contours.horizontal.high},
                             {contours.vertical.low, contours.vertical.high});
    plot.rescaleAxes();
}

void drawLine(QCustomPlot& plot, const std::vector<Point2>& points) {
    auto* curve = new QCPCurve(plot.xAxis, plot.yAxis);
    QVector<double> keys;
    QVector<double> values;
    for (const Point2& p : points) {
        keys << p.u;
        values << p.v;
    }
    curve->setData(keys, values);
    curve->setPen(QPen(QColor(31, 119, 180), 2));
    plot.rescaleAxes();
    // A little room around the line, so that its ends and extremes are not cut in half by the frame.
    plot.xAxis->scaleRange(1.04);
    plot.yAxis->scaleRange(1.06);
}

void addFigureText(QCustomPlot& plot, const QString& text, double x, double y, bool vertical) {
    QCPItemText* item = figureText(plot, text, textPixels);
    item->position->setCoords(x, 1 - y);
    if (vertical) {
        // Alignment applies before the rotation: the top edge of the unrotated box becomes the left edge.
        item->setRotation(-90);
        item->setPositionAlignment(Qt::AlignTop | Qt::AlignHCenter);
    } else {
        // There is no baseline alignment: the box's bottom is pulled up by the descent instead.
        const int descent = QFontMetrics(item->font()).descent();
        item->setPadding(QMargins(0, 0, 0, -descent));
        item->setPositionAlignment(Qt::AlignBottom | Qt::AlignHCenter);
    }
}

void setFigureTitle(QCustomPlot& plot, const QString& title) {
    QCPItemText* item = figureText(plot, title, titlePixels);
    item->position->setCoords(0.5, 0.02);
    item->setPositionAlignment(Qt::AlignTop | Qt::AlignHCenter);
}

void addColourBar(QCustomPlot& plot, const std::vector<double>& levels,
                  const std::vector<std::string>& labels, const std::string& colourMap) {
    auto* bar = new QCPColorScale(&plot);
    plot.plotLayout()->addElement(0, 1, bar);
    bar->setType(QCPAxis::atRight);
    bar->setBarWidth(22);
    bar->setDataScaleType(QCPAxis::stLogarithmic);
    bar->setDataRange(QCPRange(levels.front(), levels.back()));
    // A gradient of n levels samples its colours at i / (n - 1); stops at the first and the last band
    // middle give each block the colour at (k + 0.5) / n of the ramp.
    const int bands = static_cast<int>(levels.size()) - 1;
    QCPColorGradient gradient;
    gradient.clearColorStops();
    gradient.setColorInterpolation(QCPColorGradient::ciRGB);
    gradient.setColorStopAt(0, toQColor(colourAt(colourMap, 0.5 / bands)));
    gradient.setColorStopAt(1, toQColor(colourAt(colourMap, (bands - 0.5) / bands)));
    gradient.setLevelCount(bands);
    bar->setGradient(gradient);
    auto ticker = QSharedPointer<QCPAxisTickerText>::create();
    for (std::size_t k = 0; k < levels.size() && k < labels.size(); ++k)
        ticker->addTick(levels[k], QString::fromStdString(labels[k]));
    bar->axis()->setTicker(ticker);
    bar->axis()->setSubTicks(false);
    bar->axis()->setTickLabelFont(figureFont(tickPixels));
    auto* group = new QCPMarginGroup(&plot);
    plot.axisRect()->setMarginGroup(QCP::msTop | QCP::msBottom, group);
    bar->setMarginGroup(QCP::msTop | QCP::msBottom, group);
    bar->setMinimumMargins(QMargins(0, 60, 20, 62));
}

} // namespace survey
