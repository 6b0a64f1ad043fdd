#pragma once

#include <QImage>

#include <filesystem>
#include <future>
#include <string>

namespace survey {

/// Writes an opaque image as a PNG file with 8 bits per channel and an alpha channel (colour type 6),
/// marked as sRGB (with the matching gAMA and cHRM) at 96 pixels per inch (pHYs), replacing any file of
/// that name. The image must be in Format_ARGB32 or Format_ARGB32_Premultiplied
/// with every pixel opaque. The file appears only complete (written to a temporary file beside it and
/// renamed over the name), so a failure leaves an earlier file as it was. Throws std::runtime_error naming
/// the file and the cause when it cannot be written.
void writeRgbaPng(const QImage& image, const std::filesystem::path& file);

/// The bytes of the PNG file that writeRgbaPng writes for `image`, for writing later with writePngFile.
/// Throws std::invalid_argument for an image in another format, std::bad_alloc when out of memory.
std::string rgbaPng(const QImage& image);

/// Writes the PNG bytes `png` (from `rgbaPng`, which may still be running: it is waited for) as writeRgbaPng
/// writes a file; its failure, or that of `png`, is thrown as std::runtime_error naming the file.
void writePngFile(std::shared_future<std::string> png, const std::filesystem::path& file);

} // namespace survey
