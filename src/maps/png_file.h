#pragma once

#include <QImage>

#include <filesystem>

namespace survey {

/// Writes an opaque image as a PNG file with 8 bits per channel and an alpha channel (colour type 6),
/// replacing any file of that name. The image must be in Format_ARGB32 or Format_ARGB32_Premultiplied
/// with every pixel opaque. The file appears only complete (written to a temporary file beside it and
/// renamed over the name), so a failure leaves an earlier file as it was. Throws std::runtime_error naming
/// the file and the cause when it cannot be written.
void writeRgbaPng(const QImage& image, const std::filesystem::path& file);

} // namespace survey
