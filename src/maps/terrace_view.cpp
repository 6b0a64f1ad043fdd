/*
 * Draws a 3-D box of flat coloured layers with plain 2-D painting. Adding layers or changing the
 * view or labels drops the kept picture; the next paint event has render draw it anew into a
 * pixmap. render sets up a TerracePainter, which picks the far and near faces from the eye's
 * position and converts points through Frame: data to box, box to screen, screen to pixels.
 * Nothing tests depth, so the order of painting decides what hides what: panes, then layers from
 * far to near, then axes and title.
 */
#include "terrace_view.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "maps/band_fill.h"
#include "maps/plot_figure.h"

namespace survey {

namespace {

constexpr double boxHeight = 0.75; // the box is 1 x 1 x 0.75 in view units
constexpr int tickPixels = 13;
constexpr int labelPixels = 16;
constexpr int titlePixels = 22;

// Maps data coordinates into the view box and the box onto pixels.
class Frame {
public:
    // Projects the eight corners of the box to find its extent on screen, then picks the scale and
    // origin that fit this extent into the free area. The bits of `corner` choose the side on each
    // axis: 5 is binary 101, which gives x = 0.5, y = -0.5, z = 0.375.
    Frame(const std::array<AxisSpan, 3>& spans, const ViewProjection& view, QSize size)
        : spans_(spans), view_(view) {
        double left = 1e300, right = -1e300, bottom = 1e300, top = -1e300;
        for (int corner = 0; corner < 8; ++corner) {
            const auto s = view_.screen(Point3{corner & 1 ? 0.5 : -0.5, corner & 2 ? 0.5 : -0.5,
                                               corner & 4 ? boxHeight / 2 : -boxHeight / 2});
            left = std::min(left, s[0]);
            right = std::max(right, s[0]);
            bottom = std::min(bottom, s[1]);
            top = std::max(top, s[1]);
        }
        // Keep room for the title and for tick and axis labels around the box.
        const QRectF area(100, 0.02 * size.height() + 40, size.width() - 200, size.height() * 0.98 - 40 - 70);
        // One scale serves both directions, so the box keeps its proportions and the tighter
        // direction decides. A figure of 1000 x 800 pixels leaves an area of 800 x 674 starting at
        // (100, 56).
        scale_ = std::min(area.width() / (right - left), area.height() / (top - bottom));
        originX_ = area.center().x() - scale_ * (left + right) / 2;
        // The sign differs from the line above because screen coordinates grow upward and pixel
        // rows downward; pixel() subtracts for the same reason.
        originY_ = area.center().y() + scale_ * (bottom + top) / 2;
    }

    // Centres the box on the origin. On an x span of 10 to 20, 12.5 is the fraction 0.25 and lands
    // at -0.25. Values outside the span land outside the box; nothing is clipped.
    Point3 toBox(double x, double y, double z) const {
        return {fraction(0, x) - 0.5, fraction(1, y) - 0.5, (fraction(2, z) - 0.5) * boxHeight};
    }

    QPointF pixel(const Point3& boxPoint) const {
        const auto s = view_.screen(boxPoint);
        return {originX_ + scale_ * s[0], originY_ - scale_ * s[1]};
    }

    QPointF at(double x, double y, double z) const { return pixel(toBox(x, y, z)); }

    QPointF centre() const { return pixel({0, 0, 0}); }

private:
    // Position within the axis's span, 0 at the low end and 1 at the high end. A span without
    // width gives the middle, which avoids a division by zero.
    double fraction(int axis, double value) const {
        const AxisSpan& span = spans_[static_cast<std::size_t>(axis)];
        return span.high > span.low ? (value - span.low) / (span.high - span.low) : 0.5;
    }

    std::array<AxisSpan, 3> spans_;
    ViewProjection view_;
    double scale_ = 1;
    double originX_ = 0;
    double originY_ = 0;
};

// Scales a vector to length 1. A zero vector becomes (0, 1), downward in pixels, so callers get a
// usable direction instead of a division by zero.
QPointF unit(QPointF v) {
    const double length = std::hypot(v.x(), v.y());
    return length > 0 ? v / length : QPointF(0, 1);
}

// Moves the origin to the centre and turns about it, so the text stays centred at any angle;
// restore() undoes both. The box is measured in the painter's current font, so set the font first.
// The 4 extra pixels of width leave some slack around the measured text.
void drawCentredText(QPainter& painter, QPointF centre, const QString& text, double angle = 0) {
    painter.save();
    painter.translate(centre);
    painter.rotate(angle);
    const QRectF box = painter.fontMetrics().boundingRect(text);
    painter.drawText(QRectF(-box.width() / 2 - 2, -box.height() / 2, box.width() + 4, box.height()),
                     Qt::AlignCenter, text);
    painter.restore();
}

// The angle of a screen direction, turned so that text along it never reads upside down.
double readableAngle(QPointF direction) {
    // atan2 gives -180 to 180 degrees, and half a turn brings this within -90 to 90: 135 becomes
    // -45, and -120 becomes 60.
    double angle = std::atan2(direction.y(), direction.x()) * 180 / std::numbers::pi;
    if (angle > 90)
        angle -= 180;
    if (angle < -90)
        angle += 180;
    return angle;
}

// Paints the parts of the view: the back panes with their grid, the layers, and the axes on the edges that
// face the viewer.
class TerracePainter {
public:
    TerracePainter(QPainter& painter, const std::array<AxisSpan, 3>& spans, const ViewProjection& view,
                   QSize size)
        : painter_(painter), spans_(spans), view_(view), frame_(spans, view, size) {
        // On each axis the back face is the one away from the eye: with eye.x above 0 the viewer
        // is on the high side, so the back is x.low. The floor follows the same rule and becomes
        // the top face when seen from below.
        const Point3& eye = view.eye();
        const auto& [x, y, z] = spans;
        xBack_ = eye.x > 0 ? x.low : x.high;
        xFront_ = eye.x > 0 ? x.high : x.low;
        yBack_ = eye.y > 0 ? y.low : y.high;
        yFront_ = eye.y > 0 ? y.high : y.low;
        zFloor_ = eye.z > 0 ? z.low : z.high;
        // The panes' grid lines and the axes' tick marks share these values, so they meet at the
        // box edges. An axis without width gets none.
        ticks_ = {niceTicks(x.low, x.high, 6), niceTicks(y.low, y.high, 6), niceTicks(z.low, z.high, 5)};
    }

    void drawPanes() const {
        const auto& [x, y, z] = spans_;
        painter_.setPen(QPen(QColor(170, 170, 170), 1));
        painter_.setBrush(QColor(242, 242, 242));
        painter_.drawPolygon(QPolygonF{at(x.low, y.low, zFloor_), at(x.high, y.low, zFloor_),
                                       at(x.high, y.high, zFloor_), at(x.low, y.high, zFloor_)});
        painter_.drawPolygon(QPolygonF{at(xBack_, y.low, z.low), at(xBack_, y.high, z.low),
                                       at(xBack_, y.high, z.high), at(xBack_, y.low, z.high)});
        painter_.drawPolygon(QPolygonF{at(x.low, yBack_, z.low), at(x.high, yBack_, z.low),
                                       at(x.high, yBack_, z.high), at(x.low, yBack_, z.high)});
        // The grid waits until all three panes are filled, as a later pane could otherwise paint
        // over lines already drawn. Each tick gives two lines, one on each pane that its axis runs
        // along.
        painter_.setPen(QPen(QColor(215, 215, 215), 1));
        for (const double t : ticks_[0]) {
            painter_.drawLine(at(t, y.low, zFloor_), at(t, y.high, zFloor_));
            painter_.drawLine(at(t, yBack_, z.low), at(t, yBack_, z.high));
        }
        for (const double t : ticks_[1]) {
            painter_.drawLine(at(x.low, t, zFloor_), at(x.high, t, zFloor_));
            painter_.drawLine(at(xBack_, t, z.low), at(xBack_, t, z.high));
        }
        for (const double t : ticks_[2]) {
            painter_.drawLine(at(xBack_, y.low, t), at(xBack_, y.high, t));
            painter_.drawLine(at(x.low, yBack_, t), at(x.high, yBack_, t));
        }
    }

    // Horizontal layers, farthest first: along the line of sight, nearness grows with height when the view
    // looks down, so this order paints back to front.
    void drawLayers(const std::vector<TerraceLayer>& layers) const {
        // Sorts pointers, so the caller's const layers keep their order and no polygons are
        // copied.
        std::vector<const TerraceLayer*> order;
        for (const auto& layer : layers)
            order.push_back(&layer);
        // Compares the layers at the same x and y, so only their heights tell them apart. Layers
        // of equal nearness keep the order in which they were added.
        std::stable_sort(order.begin(), order.end(), [&](const TerraceLayer* a, const TerraceLayer* b) {
            return view_.nearness(frame_.toBox(0, 0, a->z)) < view_.nearness(frame_.toBox(0, 0, b->z));
        });
        for (const TerraceLayer* layer : order) {
            QPainterPath path;
            // With the winding rule, polygons of the same direction that overlap stay filled; the
            // default odd-even rule would leave holes there.
            path.setFillRule(Qt::WindingFill);
            for (const Polygon& polygon : layer->polygons) {
                QPolygonF pixels;
                for (const Point2& p : polygon)
                    pixels << at(p.u, p.v, layer->z);
                path.addPolygon(pixels);
                path.closeSubpath();
            }
            // The whole layer is one path, painted in a single call before the next nearer layer
            // covers it.
            paintBand(painter_, path, layer->colour);
        }
    }

    // The axis line, its ticks and tick labels, and its label, all placed outward from the box.
    void drawAxis(int axis, const QString& label) const {
        const auto index = static_cast<std::size_t>(axis);
        const std::array<double, 3> edge = axisEdge(axis);
        // Gives the pixel of value t on this axis: the edge fixes the other two coordinates and t
        // replaces the axis's own entry.
        const auto point = [&](double t) {
            std::array<double, 3> c = edge;
            c[index] = t;
            return at(c[0], c[1], c[2]);
        };
        const QPointF from = point(spans_[index].low);
        const QPointF to = point(spans_[index].high);
        const QPointF middle = (from + to) / 2;
        const QPointF centre = frame_.centre();
        const bool vertical = axis == 2;
        // Labels move away from the middle of the box; those of the vertical axis move straight
        // sideways, so they stay level with their ticks.
        const QPointF outward = unit(vertical ? QPointF(middle.x() - centre.x(), 0) : middle - centre);
        painter_.setPen(QPen(QColor(60, 60, 60), 1));
        painter_.drawLine(from, to);
        painter_.setFont(figureFont(tickPixels));
        // The widest tick text is measured first because the vertical axis's offsets depend on it.
        // At a width of 40, tick texts are centred 32 pixels out and reach from 12 to 52, and the
        // axis label is centred at 70, clear of them.
        double widest = 0;
        for (const double t : ticks_[index])
            widest = std::max(widest, static_cast<double>(painter_.fontMetrics().horizontalAdvance(
                                          QString::number(t, 'g', 6))));
        for (const double t : ticks_[index]) {
            const QPointF tick = point(t);
            painter_.drawLine(tick, tick + outward * 5);
            drawCentredText(painter_, tick + outward * (vertical ? 12 + widest / 2 : 18),
                            QString::number(t, 'g', 6));
        }
        painter_.setFont(figureFont(labelPixels));
        // Turning by -90 degrees makes the vertical axis's label read from bottom to top; the
        // other labels run along their edges.
        drawCentredText(painter_, middle + outward * (vertical ? 30 + widest : 46), label,
                        vertical ? -90 : readableAngle(to - from));
    }

private:
    QPointF at(double x, double y, double z) const { return frame_.at(x, y, z); }

    // The box edge that carries an axis, as coordinates on all three axes (the axis's own entry unused):
    // the first two lie on the floor at the front, the third stands at the side corner farther left.
    std::array<double, 3> axisEdge(int axis) const {
        if (axis == 0)
            return {0, yFront_, zFloor_};
        if (axis == 1)
            return {xFront_, 0, zFloor_};
        // The two side corners are where the front of one horizontal axis meets the back of the
        // other. Comparing their pixel columns finds the left one for the current view.
        const bool leftIsBackX = at(xBack_, yFront_, zFloor_).x() < at(xFront_, yBack_, zFloor_).x();
        return leftIsBackX ? std::array<double, 3>{xBack_, yFront_, 0}
                           : std::array<double, 3>{xFront_, yBack_, 0};
    }

    QPainter& painter_;
    // A reference, so the spans must outlive this painter; render passes the view's own member to
    // a local object.
    const std::array<AxisSpan, 3>& spans_;
    ViewProjection view_;
    Frame frame_;
    double xBack_ = 0, xFront_ = 0, yBack_ = 0, yFront_ = 0, zFloor_ = 0;
    std::array<std::vector<double>, 3> ticks_;
};

} // namespace

// Takes the smallest step of 1, 2, 5 or 10 times a power of ten that is not below (high - low) /
// count. For 12 to 95 and 6, the rough step is 13.8 and the power 10, so the step is 20 and the
// ticks are 20, 40, 60 and 80.
std::vector<double> niceTicks(double low, double high, int count) {
    std::vector<double> ticks;
    // Written as a negation so that a NaN bound also gives an empty list, as does an empty or
    // reversed range.
    if (!(high > low) || count < 1)
        return ticks;
    const double rough = (high - low) / count;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = power;
    for (const double factor : {1.0, 2.0, 5.0, 10.0})
        if (factor * power >= rough) {
            step = factor * power;
            break;
        }
    // Starts at the first multiple not below `low`. The small tolerance keeps a tick at `high`
    // despite rounding in the repeated additions, and a value that should be zero is stored as
    // exactly 0, so its label is not a tiny remainder.
    for (double t = std::ceil(low / step) * step; t <= high + step * 1e-9; t += step)
        ticks.push_back(std::abs(t) < step * 1e-9 ? 0.0 : t);
    return ticks;
}

TerraceView::TerraceView(const QString& title, std::array<AxisSpan, 3> spans) : title_(title), spans_(spans) {
    // Tells Qt that painting covers the whole widget, so it need not clear the background first.
    // This holds because render begins with a white fill.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TerraceView::addLayer(TerraceLayer layer) {
    layers_.push_back(std::move(layer));
    // A null picture makes the next paint event draw afresh. No repaint is requested here, unlike
    // in the two setters below.
    picture_ = QPixmap();
}

void TerraceView::setView(double elevation, double azimuth) {
    elevation_ = elevation;
    azimuth_ = azimuth;
    picture_ = QPixmap();
    update();
}

void TerraceView::setAxisLabels(const QString& x, const QString& y, const QString& z) {
    labels_ = {x, y, z};
    picture_ = QPixmap();
    update();
}

void TerraceView::paintEvent(QPaintEvent*) {
    const qreal ratio = devicePixelRatioF();
    // Draws again after a change, a resize or a move to a screen with another pixel ratio;
    // otherwise the kept picture is copied.
    if (picture_.isNull() || picture_.deviceIndependentSize() != QSizeF(size()) ||
        picture_.devicePixelRatio() != ratio) {
        // The pixmap is sized in physical pixels: 400 x 300 at a ratio of 1.5 takes 600 x 450.
        // Setting the ratio before the painter opens lets render work in the widget's own units.
        picture_ = QPixmap((QSizeF(size()) * ratio).toSize());
        picture_.setDevicePixelRatio(ratio);
        // This painter ends with the block, before the pixmap is drawn onto the widget.
        QPainter drawing(&picture_);
        render(drawing, size());
    }
    QPainter(this).drawPixmap(0, 0, picture_);
}

// Uses the layers, angles and labels but not the kept picture, so it can paint into an image of
// another size as well.
void TerraceView::render(QPainter& painter, QSize size) const {
    painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    painter.setRenderHint(QPainter::Antialiasing);
    const TerracePainter terraces(painter, spans_, ViewProjection(elevation_, azimuth_), size);
    terraces.drawPanes();
    terraces.drawLayers(layers_);
    for (int axis = 0; axis < 3; ++axis)
        terraces.drawAxis(axis, labels_[static_cast<std::size_t>(axis)]);
    painter.setFont(figureFont(titlePixels));
    painter.setPen(Qt::black);
    // The title starts 2 % down, in the strip that Frame keeps free above the box.
    const QRectF titleBox(0, 0.02 * size.height(), size.width(), painter.fontMetrics().height());
    painter.drawText(titleBox, Qt::AlignHCenter | Qt::AlignTop, title_);
}

} // namespace survey
