#pragma once

#include <QSize>
#include <QString>

#include <span>
#include <string>
#include <vector>

#include "geometry/colour_map.h"
#include "geometry/contour_bands.h"
#include "geometry/triangulation.h"

class QCustomPlot;
class QFont;

namespace survey {

/// The font of the figures' texts, at a pixel size so that images come out the same on every screen.
QFont figureFont(int pixelSize);

/// A new hidden figure with one 2-D plot area and no axis labels, taken into the set of open figures.
/// `size` is the size of its window and of its image.
QCustomPlot* createPlotFigure(const QString& windowTitle, QSize size);

/// Turns the vertical axis so that values grow downward; it stays so when the axes are fitted to the data.
void invertVerticalAxis(QCustomPlot& plot);

/// The closed range [low, high] of one axis.
struct AxisSpan {
    double low = 0;
    double high = 1;
};

/// A filled-contour map worked out, ready to draw: each band's polygons and colour, and the spans of the
/// points that the mesh's triangles use, which the axes are fitted to.
struct FilledContours {
    std::vector<std::vector<Polygon>> bands;
    std::vector<Rgb> colours;
    AxisSpan horizontal;
    AxisSpan vertical;
};

/// The bands between neighbouring levels of a value per point, interpolated linearly across each triangle
/// of the mesh, each in its colour from `bandColours` under `normalisation`; the spans cover all the points
/// when the triangles use none. Needs no widgets: any thread may work it out. Throws
/// std::invalid_argument for a mesh without points and as `filledBands` does.
FilledContours filledContours(const Triangulation& mesh, std::span<const double> values,
                              const std::vector<double>& levels, const LogNormalisation& normalisation,
                              const std::string& colourMap);

/// Fills the worked-out bands, each in its colour, and fits the axes to the spans.
void drawFilledContours(QCustomPlot& plot, FilledContours contours);

/// Draws one line through the points in their order (never sorted) and fits the axes to it with a small
/// margin.
void drawLine(QCustomPlot& plot, const std::vector<Point2>& points);

/// Places a text at a figure fraction (x, y counted from the lower-left corner). `vertical` turns it to read
/// upward; its box then has its left edge at x and its middle at y. Otherwise the text is centred on x with
/// its baseline at y.
void addFigureText(QCustomPlot& plot, const QString& text, double x, double y, bool vertical);

/// Centres the title at the top of the figure, its top edge at 0.98 of the height.
void setFigureTitle(QCustomPlot& plot, const QString& title);

/// A vertical colour bar at the right of the plot area, as tall as it: one block of equal length per band
/// in the band's colour, lowest at the bottom, with a tick at every level carrying its label.
void addColourBar(QCustomPlot& plot, const std::vector<double>& levels,
                  const std::vector<std::string>& labels, const std::string& colourMap);

} // namespace survey
