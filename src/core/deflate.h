#pragma once

#include <cstddef>
#include <string>

namespace survey {

/// Rows of opaque 32-bit pixels as QImage holds them in its (A)RGB32 formats: one 0xAARRGGBB word per
/// pixel, each row `stride` bytes after the one before.
struct PixelRows {
    const unsigned char* first = nullptr;
    std::ptrdiff_t stride = 0;
    int width = 0;
    int height = 0;
};

/// The samples of a pixel that are kept, in this order.
enum class Samples { rgb = 3, rgba = 4 };

/// PNG's row filters that the compressor can apply, by their filter type bytes: none keeps the samples,
/// Sub writes each sample's difference modulo 256 from the same sample of the pixel on its left, Up from
/// the same sample of the pixel above.
enum class RowFilter { none = 0, sub = 1, up = 2 };

/// How image rows are compressed: one filter for every row, and libdeflate's level (1 fastest, 12 best).
struct Compression {
    int level = 1;
    RowFilter filter = RowFilter::sub;
};

/// The pixels filtered row by row (each row starts with its filter type byte), then compressed as one zlib
/// stream (RFC 1950). That is the image data of a PNG file, and a PDF /FlateDecode stream with a PNG
/// predictor. Throws std::bad_alloc when out of memory, std::invalid_argument for a level out of range.
std::string compressedImageRows(const PixelRows& pixels, Samples samples, Compression compression);

} // namespace survey
