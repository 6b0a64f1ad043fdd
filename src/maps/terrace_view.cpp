#include "terrace_view.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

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
    Frame(const std::array<AxisSpan, 3>& spans, const ViewProjection& view, QSize size)
        : spans_(spans), view_(view) {
        double left = 1e300, right = -1e300, bottom = 1e300, top = -1e300;
        for (int corner = 0; corner < 8; ++corner) {
            const auto s = view_.screen(box(corner & 1 ? 0.5 : -0.5, corner & 2 ? 0.5 : -0.5,
                                            corner & 4 ? boxHeight / 2 : -boxHeight / 2));
            left = std::min(left, s[0]);
            right = std::max(right, s[0]);
            bottom = std::min(bottom, s[1]);
            top = std::max(top, s[1]);
        }
        // Keep room for the title and for tick and axis labels around the box.
        const QRectF area(100, 0.02 * size.height() + 40, size.width() - 200, size.height() * 0.98 - 40 - 70);
        scale_ = std::min(area.width() / (right - left), area.height() / (top - bottom));
        originX_ = area.center().x() - scale_ * (left + right) / 2;
        originY_ = area.center().y() + scale_ * (bottom + top) / 2;
    }

    Point3 box(double x, double y, double z) const { return {x, y, z}; }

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

QPointF unit(QPointF v) {
    const double length = std::hypot(v.x(), v.y());
    return length > 0 ? v / length : QPointF(0, 1);
}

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
    double angle = std::atan2(direction.y(), direction.x()) * 180 / 3.14159265358979323846;
    if (angle > 90)
        angle -= 180;
    if (angle < -90)
        angle += 180;
    return angle;
}

struct AxisEdge {
    int axis;        // 0, 1 or 2
    double fixed[3]; // the coordinates of the edge on the two other axes (the entry of `axis` is unused)
};

} // namespace

std::vector<double> niceTicks(double low, double high, int count) {
    std::vector<double> ticks;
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
    for (double t = std::ceil(low / step) * step; t <= high + step * 1e-9; t += step)
        ticks.push_back(std::abs(t) < step * 1e-9 ? 0.0 : t);
    return ticks;
}

TerraceView::TerraceView(const QString& title, std::array<AxisSpan, 3> spans) : title_(title), spans_(spans) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TerraceView::addLayer(TerraceLayer layer) {
    layers_.push_back(std::move(layer));
}

void TerraceView::setView(double elevation, double azimuth) {
    elevation_ = elevation;
    azimuth_ = azimuth;
    update();
}

void TerraceView::setAxisLabels(const QString& x, const QString& y, const QString& z) {
    labels_ = {x, y, z};
    update();
}

void TerraceView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    render(painter, size());
}

void TerraceView::render(QPainter& painter, QSize size) const {
    const ViewProjection view(elevation_, azimuth_);
    const Frame frame(spans_, view, size);
    painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    painter.setRenderHint(QPainter::Antialiasing);

    const auto& x = spans_[0];
    const auto& y = spans_[1];
    const auto& z = spans_[2];
    const Point3& eye = view.eye();
    const double xBack = eye.x > 0 ? x.low : x.high;
    const double xFront = eye.x > 0 ? x.high : x.low;
    const double yBack = eye.y > 0 ? y.low : y.high;
    const double yFront = eye.y > 0 ? y.high : y.low;
    const double zFloor = eye.z > 0 ? z.low : z.high;
    const std::array<std::vector<double>, 3> ticks{niceTicks(x.low, x.high, 6), niceTicks(y.low, y.high, 6),
                                                   niceTicks(z.low, z.high, 5)};

    // Back panes with their grid lines.
    const QColor pane(242, 242, 242);
    const QPen edgePen(QColor(170, 170, 170), 1);
    painter.setPen(edgePen);
    painter.setBrush(pane);
    painter.drawPolygon(QPolygonF{frame.at(x.low, y.low, zFloor), frame.at(x.high, y.low, zFloor),
                                  frame.at(x.high, y.high, zFloor), frame.at(x.low, y.high, zFloor)});
    painter.drawPolygon(QPolygonF{frame.at(xBack, y.low, z.low), frame.at(xBack, y.high, z.low),
                                  frame.at(xBack, y.high, z.high), frame.at(xBack, y.low, z.high)});
    painter.drawPolygon(QPolygonF{frame.at(x.low, yBack, z.low), frame.at(x.high, yBack, z.low),
                                  frame.at(x.high, yBack, z.high), frame.at(x.low, yBack, z.high)});
    painter.setPen(QPen(QColor(215, 215, 215), 1));
    for (const double t : ticks[0]) {
        painter.drawLine(frame.at(t, y.low, zFloor), frame.at(t, y.high, zFloor));
        painter.drawLine(frame.at(t, yBack, z.low), frame.at(t, yBack, z.high));
    }
    for (const double t : ticks[1]) {
        painter.drawLine(frame.at(x.low, t, zFloor), frame.at(x.high, t, zFloor));
        painter.drawLine(frame.at(xBack, t, z.low), frame.at(xBack, t, z.high));
    }
    for (const double t : ticks[2]) {
        painter.drawLine(frame.at(xBack, y.low, t), frame.at(xBack, y.high, t));
        painter.drawLine(frame.at(x.low, yBack, t), frame.at(x.high, yBack, t));
    }

    // Layers from the farthest to the nearest: horizontal planes order by their height along the view.
    std::vector<const TerraceLayer*> order;
    for (const auto& layer : layers_)
        order.push_back(&layer);
    std::stable_sort(order.begin(), order.end(), [&](const TerraceLayer* a, const TerraceLayer* b) {
        return view.nearness(frame.toBox(0, 0, a->z)) < view.nearness(frame.toBox(0, 0, b->z));
    });
    for (const TerraceLayer* layer : order) {
        QPainterPath path;
        path.setFillRule(Qt::WindingFill);
        for (const Polygon& polygon : layer->polygons) {
            QPolygonF pixels;
            for (const Point2& p : polygon)
                pixels << frame.at(p.u, p.v, layer->z);
            path.addPolygon(pixels);
            path.closeSubpath();
        }
        QPen outline(layer->colour, 1);
        outline.setCosmetic(true);
        painter.setPen(outline);
        painter.setBrush(layer->colour);
        painter.drawPath(path);
    }

    // Axes on the edges facing the viewer: ticks, tick labels and axis labels outward from the box.
    const double zSideX =
        frame.at(xBack, yFront, zFloor).x() < frame.at(xFront, yBack, zFloor).x() ? xBack : xFront;
    const double zSideY = zSideX == xBack ? yFront : yBack;
    const std::array<AxisEdge, 3> edges{
        {{0, {0, yFront, zFloor}}, {1, {xFront, 0, zFloor}}, {2, {zSideX, zSideY, 0}}}};
    const QPointF centre = frame.centre();
    for (const AxisEdge& edge : edges) {
        const auto point = [&](double t) {
            double c[3] = {edge.fixed[0], edge.fixed[1], edge.fixed[2]};
            c[edge.axis] = t;
            return frame.at(c[0], c[1], c[2]);
        };
        const AxisSpan& span = spans_[static_cast<std::size_t>(edge.axis)];
        const QPointF from = point(span.low);
        const QPointF to = point(span.high);
        const QPointF middle = (from + to) / 2;
        QPointF outward = unit(middle - centre);
        if (edge.axis == 2)
            outward = unit(QPointF(middle.x() - centre.x(), 0));
        painter.setPen(QPen(QColor(60, 60, 60), 1));
        painter.drawLine(from, to);
        painter.setFont(figureFont(tickPixels));
        const auto& axisTicks = ticks[static_cast<std::size_t>(edge.axis)];
        double widest = 0;
        for (const double t : axisTicks)
            widest = std::max(widest, static_cast<double>(painter.fontMetrics().horizontalAdvance(
                                          QString::number(t, 'g', 6))));
        for (const double t : axisTicks) {
            const QPointF at = point(t);
            painter.drawLine(at, at + outward * 5);
            const QString text = QString::number(t, 'g', 6);
            drawCentredText(painter, at + outward * (edge.axis == 2 ? 12 + widest / 2 : 18), text);
        }
        painter.setFont(figureFont(labelPixels));
        const double angle = edge.axis == 2 ? -90 : readableAngle(to - from);
        const double away = edge.axis == 2 ? 30 + widest : 46;
        drawCentredText(painter, middle + outward * away, labels_[static_cast<std::size_t>(edge.axis)],
                        angle);
    }

    painter.setFont(figureFont(titlePixels));
    painter.setPen(Qt::black);
    const QRectF titleBox(0, 0.02 * size.height(), size.width(), painter.fontMetrics().height());
    painter.drawText(titleBox, Qt::AlignHCenter | Qt::AlignTop, title_);
}

} // namespace survey
