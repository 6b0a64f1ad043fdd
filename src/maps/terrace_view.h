#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <array>
#include <vector>

#include "geometry/contour_bands.h"
#include "geometry/view_projection.h"
#include "maps/plot_figure.h"

class QPainter;

namespace survey {

/// One flat layer of a terraced 3-D view: polygons in the x-y plane, lifted to height z.
struct TerraceLayer {
    std::vector<Polygon> polygons;
    double z = 0;
    QColor colour;
};

/// A figure with one 3-D plot area: a box with three labelled axes seen from given view angles, holding flat
/// coloured layers, painted back to front.
class TerraceView : public QWidget {
public:
    TerraceView(const QString& title, std::array<AxisSpan, 3> spans);

    /// Adds a layer; layers may come in any order.
    void addLayer(TerraceLayer layer);
    /// Sets the view angles in degrees.
    void setView(double elevation, double azimuth);
    /// Sets the labels of the first, second and third axis.
    void setAxisLabels(const QString& x, const QString& y, const QString& z);
    /// Paints the whole figure into an area of the given size.
    void render(QPainter& painter, QSize size) const;

protected:
    /// Paints the picture kept from the last drawing at this size, drawing it first when there is none.
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
    std::array<AxisSpan, 3> spans_;
    std::array<QString, 3> labels_;
    std::vector<TerraceLayer> layers_;
    double elevation_ = 30;
    double azimuth_ = -60;
    QPixmap picture_; // the figure as last drawn; null after a change
};

/// Tick values for a range: multiples of 1, 2 or 5 times a power of ten, about `count` of them.
std::vector<double> niceTicks(double low, double high, int count);

} // namespace survey
