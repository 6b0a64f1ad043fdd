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

/// The pixels filtered as PNG's Sub filter writes them (each row starts with the filter type 1, and each
/// sample is its difference modulo 256 from the same sample of the pixel on its left), then compressed as
/// one zlib stream (RFC 1950) at the fastest level. That is the image data of a PNG file, and a PDF
/// /FlateDecode stream with a PNG predictor. Runs of one colour become zeros, which deflate to almost
/// nothing. Throws std::bad_alloc when out of memory.
std::string compressedImageRows(const PixelRows& pixels, Samples samples);

} // namespace survey
