#pragma once

#include <QRect>
#include <QSize>

#include <vector>

namespace survey {

/// Where windows of the given sizes (their image files' sizes) go beside `form` on `screen`: cascaded
/// `step` pixels apart in the free area right of, left of or below the form, whichever shows them largest,
/// at their own size or shrunk (keeping their shape) until the whole cascade fits there, room for a window
/// manager's title bar included; level with the form's top where the area allows. They are never shrunk
/// below two thirds of their size while the screen can hold that: where no free area holds them so
/// large, they cover the form's edge on its roomier side (the left, where its labels are, when both sides
/// have as much room), against the screen's edge.
std::vector<QRect> placeBeside(const QRect& form, const QRect& screen, const std::vector<QSize>& sizes,
                               int step = 32);

} // namespace survey
