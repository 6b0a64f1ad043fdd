/*
 * Lets a paint callback draw into an SVG document held in memory.
 */
#include "figure_svg.h"

#include <QBuffer>
#include <QSvgGenerator>

namespace survey {

bool svgDrawingsAvailable() {
    return true;
}

QByteArray svgDrawing(const QString& title, QSize size, const std::function<void(QPaintDevice&)>& paint) {
    QBuffer bytes;
    bytes.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&bytes);
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(0, 0), size));
    svg.setTitle(title);
    // `paint` must end its painter before it returns, because the generator writes the document
    // out only then.
    paint(svg);
    return bytes.data();
}

} // namespace survey
