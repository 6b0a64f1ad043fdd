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

/// An opaque white image of `size` pixels in Format_ARGB32_Premultiplied: what a figure is drawn onto.
/// Any thread may make one.
QImage blankFigureImage(QSize size);

/// Draws a figure (a plot or a terrace view) onto `canvas`, an image from blankFigureImage, at the
/// canvas's size, and returns it. Runs on the thread that owns the figure.
QImage renderFigure(QWidget& figure, QImage canvas);

/// Draws a figure into a new blank image of `size` pixels.
QImage renderFigure(QWidget& figure, QSize size);

/// Records the pixel size of a figure's image file; a figure registered for display has it from the size it
/// was built at.
void setFigureImageSize(QWidget& figure, QSize size);

/// The pixel size of a figure's image file, whatever size its window has been given; the window's size for
/// a figure without one.
QSize figureImageSize(const QWidget& figure);

/// Saves a figure at the size of its image file (figureImageSize) in the format its file name ends with:
/// ".png" (8 bits per channel with alpha, on opaque white), ".svg" (where svgDrawingsAvailable()) or ".pdf"
/// (vector drawings). The file appears only complete, as every output file does. Throws std::runtime_error
/// naming the file for another ending or a failed write.
void saveFigureAs(QWidget& figure, const std::filesystem::path& file);

} // namespace survey
