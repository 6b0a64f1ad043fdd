#pragma once

#include <QImage>

#include <filesystem>
#include <string>

namespace survey {

/// An image ready for a PDF page: 8-bit RGB samples, row after row, each row with a PNG filter type byte
/// (see compressedImageRows), compressed as a /FlateDecode stream.
struct FlateImage {
    int width = 0;
    int height = 0;
    std::string stream;
};

/// `image` as opaque RGB (transparent pixels laid over white paper), filtered and deflated.
FlateImage deflateImage(const QImage& image);

/// Reads a figure file. Throws ReportError when it is missing or cannot be read as PNG.
QImage readPngFigure(const std::filesystem::path& file);

/// Checks that a figure file exists and begins as a PNG image, without decoding it.
/// Throws ReportError as readPngFigure does.
void checkPngFigure(const std::filesystem::path& file);

} // namespace survey
