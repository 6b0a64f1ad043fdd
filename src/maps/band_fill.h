#pragma once

#include <QColor>
#include <QPainter>
#include <QPainterPath>

namespace survey {

/// Paints one colour band given as the union of its pieces: the pieces are filled without antialiasing,
/// their outlines drawn over them once plainly and once antialiased (one-pixel cosmetic pens in the band's
/// colour), so the band's edge is smooth and no seam or pinhole shows between its pieces or between
/// bands. Leaves the painter antialiased.
void paintBand(QPainter& painter, const QPainterPath& pieces, const QColor& colour);

} // namespace survey
