#include "figure_placement.h"

#include <algorithm>

namespace survey {

namespace {

constexpr int gap = 8;
constexpr int titleBar = 32; // room for a window manager's frame above each window

} // namespace

std::vector<QPoint> cascadeBeside(const QRect& form, const QRect& screen, const std::vector<QSize>& sizes,
                                  int step) {
    if (sizes.empty())
        return {};
    int width = 0;
    int height = 0;
    for (const QSize& size : sizes) {
        width = std::max(width, size.width());
        height = std::max(height, size.height() + titleBar);
    }
    const int extentX = width + step * static_cast<int>(sizes.size() - 1);

    // Beside the form, on whichever side holds the widest window, with the steps closed up to fit there;
    // failing both, against the screen's right edge.
    const int count = static_cast<int>(sizes.size());
    const int right = screen.right() - form.right() - gap;
    const int leftSide = form.left() - screen.left() - gap;
    auto fitted = [&](int room) { return count > 1 ? std::min(step, (room - width) / (count - 1)) : step; };
    int left = 0;
    if (right >= width) {
        step = fitted(right);
        left = form.right() + 1 + gap;
    } else if (leftSide >= width) {
        step = fitted(leftSide);
        left = form.left() - gap - width - step * (count - 1);
    } else {
        left = std::max(screen.left(), screen.right() + 1 - extentX);
    }
    const int extentY = height + step * static_cast<int>(sizes.size() - 1);
    const int top = std::max(screen.top(), std::min(form.top(), screen.bottom() + 1 - extentY));

    std::vector<QPoint> corners;
    for (std::size_t i = 0; i < sizes.size(); ++i)
        corners.emplace_back(left + step * static_cast<int>(i), top + step * static_cast<int>(i));
    return corners;
}

} // namespace survey
