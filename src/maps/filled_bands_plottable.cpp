/*
 * Paints precomputed band polygons as one layer of a plot. The plot asks for the ranges when it
 * fits its axes and calls draw on each replot, where the polygons are converted to pixels afresh,
 * so they follow dragging and zooming.
 */
#include "filled_bands_plottable.h"

#include <utility>

#include "band_fill.h"

namespace survey {

FilledBandsPlottable::FilledBandsPlottable(QCPAxis* keyAxis, QCPAxis* valueAxis,
                                           std::vector<std::vector<Polygon>> bands,
                                           std::vector<QColor> colours, QCPRange keyRange,
                                           QCPRange valueRange)
    : QCPAbstractPlottable(keyAxis, valueAxis), bands_(std::move(bands)), colours_(std::move(colours)),
      keyRange_(keyRange), valueRange_(valueRange) {
    setSelectable(QCP::stNone);
}

// A negative distance tells the plot that a click never hits this layer.
double FilledBandsPlottable::selectTest(const QPointF&, bool, QVariant*) const {
    return -1;
}

QCPRange FilledBandsPlottable::getKeyRange(bool& foundRange, QCP::SignDomain) const {
    // The range is reported as found even without polygons, so the axes can still be fitted.
    foundRange = true;
    return keyRange_;
}

QCPRange FilledBandsPlottable::getValueRange(bool& foundRange, QCP::SignDomain, const QCPRange&) const {
    foundRange = true;
    return valueRange_;
}

void FilledBandsPlottable::draw(QCPPainter* painter) {
    for (std::size_t k = 0; k < bands_.size() && k < colours_.size(); ++k) {
        QPainterPath path;
        // Under the winding rule, polygons of one band that overlap in the same direction stay
        // filled; the odd-even default would leave holes there.
        path.setFillRule(Qt::WindingFill);
        for (const Polygon& polygon : bands_[k]) {
            QPolygonF pixels;
            pixels.reserve(static_cast<qsizetype>(polygon.size()));
            for (const Point2& p : polygon)
                pixels << coordsToPixels(p.u, p.v);
            path.addPolygon(pixels);
            path.closeSubpath();
        }
        paintBand(*painter, path, colours_[k]);
    }
}

void FilledBandsPlottable::drawLegendIcon(QCPPainter*, const QRectF&) const {}

} // namespace survey
