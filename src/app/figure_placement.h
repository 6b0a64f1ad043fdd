#pragma once

#include <QRect>
#include <QSize>

#include <vector>

namespace survey {

/// Where windows of the given sizes go beside `form` on `screen`: cascaded up to `step` pixels apart in the
/// free area right of, left of or below the form, whichever shows them largest, and shrunk (keeping their
/// shape) until the whole cascade fits there, room for a window manager's title bar included. Level with the
/// form's top where the area allows. Only when no free area can hold a useful size do they go over the
/// form, still fully on the screen.
std::vector<QRect> placeBeside(const QRect& form, const QRect& screen, const std::vector<QSize>& sizes,
                               int step = 32);

} // namespace survey
