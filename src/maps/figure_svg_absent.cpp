/*
 * Reports that SVG drawings are unavailable and throws when one is asked for all the same.
 */
#include "figure_svg.h"

#include <stdexcept>

namespace survey {

bool svgDrawingsAvailable() {
    return false;
}

QByteArray svgDrawing(const QString&, QSize, const std::function<void(QPaintDevice&)>&) {
    throw std::runtime_error("this build cannot save SVG drawings; save the figure as PNG or PDF");
}

} // namespace survey
