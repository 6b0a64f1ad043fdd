#include "figure_placement.h"

#include <algorithm>

namespace survey {

namespace {

constexpr int gap = 8;
constexpr int titleBar = 32;       // room for a window manager's frame above each window
constexpr int smallestWidth = 240; // narrower than this a figure is no use: it may cover the form instead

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

} // namespace

std::vector<QRect> placeBeside(const QRect& form, const QRect& screen, const std::vector<QSize>& sizes,
                               int step) {
    if (sizes.empty())
        return {};
    QSize largest(1, 1);
    for (const QSize& size : sizes)
        largest = largest.expandedTo(size);
    const int extent = step * static_cast<int>(sizes.size() - 1);

    const QRect right(QPoint(form.right() + 1 + gap, screen.top()), screen.bottomRight());
    const QRect left(screen.topLeft(), QPoint(form.left() - 1 - gap, screen.bottom()));
    const QRect below(QPoint(screen.left(), form.bottom() + 1 + gap), screen.bottomRight());
    Cascade best;
    for (const QRect& area : {right, left, below}) {
        const double scale = fittingScale(area.intersected(screen), largest, extent);
        if (scale > best.scale)
            best = {area.intersected(screen), scale};
    }
    if (best.scale * largest.width() < smallestWidth)
        best = {screen, fittingScale(screen, largest, extent)};

    const QSize shown(static_cast<int>(largest.width() * best.scale),
                      static_cast<int>(largest.height() * best.scale));
    // Against the form's side of the area, level with the form's top where it fits.
    const int x = best.area == left ? best.area.right() + 1 - shown.width() - extent : best.area.left();
    const int lowest = best.area.bottom() + 1 - shown.height() - extent;
    const int y = std::clamp(form.top() + titleBar, best.area.top() + titleBar,
                             std::max(lowest, best.area.top() + titleBar));

    std::vector<QRect> places;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const QSize size(static_cast<int>(sizes[i].width() * best.scale),
                         static_cast<int>(sizes[i].height() * best.scale));
        const int offset = step * static_cast<int>(i);
        places.emplace_back(QPoint(x + offset, y + offset), size);
    }
    return places;
}

} // namespace survey
