#include "figure_placement.h"

#include <algorithm>
#include <cmath>

namespace survey {

namespace {

constexpr int gap = 8;
constexpr int titleBar = 32; // room for a window manager's frame above each window
// Below two thirds of their image size the maps' scale labels and depth ticks run together: rather than
// shrink them further, the cascade covers part of the form.
constexpr double smallestScale = 2.0 / 3.0;

struct Cascade {
    QRect area;
    double scale = 0;
};

// How large a cascade of windows up to `largest` fits into `area`, as a factor of at most 1.
double fittingScale(const QRect& area, const QSize& largest, int extent) {
    if (area.width() <= extent || area.height() <= extent + titleBar)
        return 0;
    return std::min({1.0, double(area.width() - extent) / largest.width(),
                     double(area.height() - extent - titleBar) / largest.height()});
}

QSize scaled(const QSize& size, double scale) {
    return {static_cast<int>(std::ceil(size.width() * scale - 1e-9)),
            static_cast<int>(std::ceil(size.height() * scale - 1e-9))};
}

// The strip of `screen` along its edge on the form's roomier side that holds a cascade `width` wide. With
// as much room on either side, the left: there the cascade covers labels, not the form's buttons.
QRect edgeStrip(const QRect& form, const QRect& screen, int width) {
    const bool rightSide = screen.right() - form.right() > form.left() - screen.left();
    QRect strip = screen;
    if (rightSide)
        strip.setLeft(screen.right() + 1 - width);
    else
        strip.setRight(screen.left() + width - 1);
    return strip;
}

} // namespace

std::vector<QRect> placeBeside(const QRect& form, const QRect& screen, const std::vector<QSize>& sizes,
                               int step) {
    if (sizes.empty())
        return {};
    QSize largest(1, 1);
    for (const QSize& size : sizes)
        largest = largest.expandedTo(size);
    const int extent = step * static_cast<int>(sizes.size() - 1);

    const QRect right = QRect(QPoint(form.right() + 1 + gap, screen.top()), screen.bottomRight()) & screen;
    const QRect left = QRect(screen.topLeft(), QPoint(form.left() - 1 - gap, screen.bottom())) & screen;
    const QRect below = QRect(QPoint(screen.left(), form.bottom() + 1 + gap), screen.bottomRight()) & screen;
    Cascade best;
    for (const QRect& area : {right, left, below}) {
        const double scale = fittingScale(area, largest, extent);
        if (scale > best.scale)
            best = {area, scale};
    }
    bool besideForm = true;
    if (best.scale < smallestScale) {
        // No free area shows them readably: as much of the form as can stays in view.
        best.scale = std::min(smallestScale, fittingScale(screen, largest, extent));
        best.area = edgeStrip(form, screen, scaled(largest, best.scale).width() + extent);
        besideForm = false;
    }

    const QSize shown = scaled(largest, best.scale);
    // Against the form's side of the area, level with the form's top where it fits.
    const int x =
        besideForm && best.area == left ? best.area.right() + 1 - shown.width() - extent : best.area.left();
    const int lowest = best.area.bottom() + 1 - shown.height() - extent;
    const int y = std::clamp(form.top() + titleBar, best.area.top() + titleBar,
                             std::max(lowest, best.area.top() + titleBar));

    std::vector<QRect> places;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const int offset = step * static_cast<int>(i);
        places.emplace_back(QPoint(x + offset, y + offset), scaled(sizes[i], best.scale));
    }
    return places;
}

} // namespace survey
