#pragma once

#include <QSize>

#include <filesystem>

class QWidget;

namespace survey {

/// Image sizes in pixels: a 2:1 frame for the depth section and a 20:11 frame for the other figures, at
/// about 122 pixels per inch of a 200 mm wide printed frame.
inline constexpr QSize depthFigureSize{960, 480};
inline constexpr QSize wideFigureSize{960, 528};

/// Saves a figure (a plot or a terrace view) as a PNG file of `size` pixels, 8 bits per channel with an
/// alpha channel, on an opaque white background, replacing any file of that name.
/// Throws std::runtime_error naming the file when it cannot be written.
void saveFigurePng(QWidget& figure, QSize size, const std::filesystem::path& file);

/// Saves a figure at its window's size in the format its file name ends with: ".png" (as saveFigurePng),
/// ".svg" or ".pdf" (vector drawings). The file appears only complete, as every output file does. Throws
/// std::runtime_error naming the file for another ending or a failed write.
void saveFigureAs(QWidget& figure, const std::filesystem::path& file);

} // namespace survey
