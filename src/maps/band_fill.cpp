#include "band_fill.h"

#include <QPen>

namespace survey {

void paintBand(QPainter& painter, const QPainterPath& pieces, const QColor& colour) {
    // An antialiased fill of thousands of small pieces costs several times the whole rest of a figure, so
    // the pieces are filled plainly. Where pieces meet at one point, rounding can leave a pixel whose centre
    // none of them covers; a plain outline closes those, and the antialiased one on top smooths the edge.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillPath(pieces, colour);
    QPen outline(colour, 1);
    outline.setCosmetic(true);
    painter.strokePath(pieces, outline);
    outline.setJoinStyle(Qt::RoundJoin);
    outline.setCapStyle(Qt::FlatCap);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.strokePath(pieces, outline);
}

} // namespace survey
