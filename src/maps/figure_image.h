#pragma once

#include <QImage>
#include <QSize>

#include <filesystem>

class QWidget;

namespace survey {

/// Image sizes in pixels: a 2:1 frame for the depth section and a 20:11 frame for the other figures, at
/// about 122 pixels per inch of a 200 mm wide printed frame.
inline constexpr QSize depthFigureSize{960, 480};
inline constexpr QSize wideFigureSize{960, 528};

/// Draws a figure (a plot or a terrace view) into an image of `size` pixels on an opaque white background,
/// in Format_ARGB32_Premultiplied. Runs on the thread that owns the figure.
QImage renderFigure(QWidget& figure, QSize size);

/// Saves a figure at its window's size in the format its file name ends with: ".png" (8 bits per channel
/// with alpha, on opaque white), ".svg" (where svgDrawingsAvailable()) or ".pdf" (vector drawings). The file
/// appears only complete, as every output file does. Throws std::runtime_error naming the file for another
/// ending or a failed write.
void saveFigureAs(QWidget& figure, const std::filesystem::path& file);

} // namespace survey
