#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <vector>

namespace survey {

/// Top-left corners for windows of the given sizes, cascaded up to `step` pixels apart, beside `form` on
/// `screen`: to the right of the form when the widest window fits there, else to its left (the steps
/// closed up so that the cascade fits on that side), else against the screen's right edge. The cascade
/// starts level with the form's top and stays on the screen where it can.
std::vector<QPoint> cascadeBeside(const QRect& form, const QRect& screen, const std::vector<QSize>& sizes,
                                  int step = 32);

} // namespace survey
