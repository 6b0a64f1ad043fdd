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

/// Fills the bands between neighbouring levels of a value per point, interpolated linearly across each
/// triangle of the mesh, each band in its colour from `bandColours` under `normalisation`, and fits the
/// axes to the mesh.
void drawFilledContours(QCustomPlot& plot, const Triangulation& mesh, std::span<const double> values,
                        const std::vector<double>& levels, const LogNormalisation& normalisation,
                        const std::string& colourMap);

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
