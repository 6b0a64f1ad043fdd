// Image rows as the PNG and PDF writers hand them to readers: inflated and unfiltered, every filter and
// level gives back the pixels.
#include <gtest/gtest.h>

#include <libdeflate.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/deflate.h"

namespace survey {
namespace {

constexpr int width = 37; // odd, and not a multiple of the four pixels packed at a time
constexpr int height = 9;

// 0xAARRGGBB words: flat runs, a gradient and bytes that wrap when differenced.
std::vector<std::uint32_t> samplePixels() {
    std::vector<std::uint32_t> pixels;
    std::uint32_t noise = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Unsigned arithmetic wraps modulo 2^32 and the seed is fixed, so each run gets the
            // same pixels.
            noise = noise * 1103515245u + 12345u;
            // Columns 0 to 9 are flat and 10 to 19 a gradient; its green reaches 19 * 12 = 228 and
            // its blue 8 * 25 = 200, so neither spills into the next channel. The rest is noise
            // whose alpha is at least 1.
            const std::uint32_t colour =
                x < 10 ? 0xFFFF00FFu
                       : (x < 20 ? 0xFF000000u | (x * 12u << 8) | y * 25u : noise | 0x01000000u);
            pixels.push_back(colour);
        }
    return pixels;
}

// Given a place for the actual size, libdeflate also reports success for a stream that ends early,
// so the size is checked apart from the result.
std::vector<unsigned char> inflated(const std::string& stream, std::size_t size) {
    std::vector<unsigned char> out(size);
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    std::size_t actual = 0;
    const libdeflate_result result = libdeflate_zlib_decompress(decompressor, stream.data(), stream.size(),
                                                                out.data(), out.size(), &actual);
    libdeflate_free_decompressor(decompressor);
    EXPECT_EQ(result, LIBDEFLATE_SUCCESS);
    EXPECT_EQ(actual, size);
    return out;
}

// Undoes the filter of each row as a PNG reader does; returns the samples without filter type bytes.
std::vector<unsigned char> unfiltered(const std::vector<unsigned char>& rows, int channels,
                                      int expectedType) {
    // One filter type byte, then the samples: 1 + 37 * 3 = 112 bytes for rgb, 149 for rgba.
    const std::size_t rowSize = 1 + std::size_t(width) * channels;
    std::vector<unsigned char> samples;
    // PNG takes the row above the first as zeros, so the up filter leaves row 0 unchanged.
    std::vector<unsigned char> above(rowSize - 1, 0);
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = rows.data() + rowSize * y;
        EXPECT_EQ(row[0], expectedType) << "row " << y;
        std::vector<unsigned char> current(row + 1, row + rowSize);
        // Runs left to right in place, so the sample one pixel back is already restored when it is
        // added. Sums wrap at 256: a stored 10 after 250 gives 4.
        for (std::size_t i = 0; i < current.size(); ++i) {
            if (row[0] == 1 && i >= std::size_t(channels))
                current[i] = static_cast<unsigned char>(current[i] + current[i - channels]);
            else if (row[0] == 2)
                current[i] = static_cast<unsigned char>(current[i] + above[i]);
        }
        samples.insert(samples.end(), current.begin(), current.end());
        // The up filter refers to restored samples, so the finished row is kept and not the stored
        // one.
        above = current;
    }
    return samples;
}

TEST(CompressedImageRows, EveryFilterAndLevelGivesBackThePixels) {
    const std::vector<std::uint32_t> pixels = samplePixels();
    // The words are handed over as bytes, with rows 37 * 4 = 148 bytes apart.
    const PixelRows rows{reinterpret_cast<const unsigned char*>(pixels.data()), width * 4, width, height};
    for (const Samples samples : {Samples::rgb, Samples::rgba})
        for (const RowFilter filter : {RowFilter::none, RowFilter::sub, RowFilter::up})
            for (const int level : {1, 2, 6, 12}) {
                SCOPED_TRACE("channels " + std::to_string(int(samples)) + ", filter " +
                             std::to_string(int(filter)) + ", level " + std::to_string(level));
                // The enumerator's value is the number of bytes per pixel; likewise the value of
                // RowFilter is the type byte expected in front of each row.
                const int channels = static_cast<int>(samples);
                const std::string stream = compressedImageRows(rows, samples, {level, filter});
                const std::vector<unsigned char> decoded =
                    unfiltered(inflated(stream, std::size_t(height) * (1 + width * channels)), channels,
                               static_cast<int>(filter));
                std::vector<unsigned char> expected;
                // Shifts take the channels out as red, green, blue whatever the byte order of the
                // machine: 0xFFFF00FF gives 255, 0, 255.
                for (const std::uint32_t argb : pixels) {
                    expected.insert(expected.end(), {static_cast<unsigned char>(argb >> 16),
                                                     static_cast<unsigned char>(argb >> 8),
                                                     static_cast<unsigned char>(argb)});
                    if (samples == Samples::rgba)
                        expected.push_back(static_cast<unsigned char>(argb >> 24));
                }
                EXPECT_EQ(decoded, expected);
            }
}

TEST(CompressedImageRows, RefusesALevelOutsideTheCompressorsRange) {
    const std::uint32_t pixel = 0xFF000000u;
    const PixelRows rows{reinterpret_cast<const unsigned char*>(&pixel), 4, 1, 1};
    // The nearest levels on either side of 1 to 12, whose two ends the test above uses.
    for (const int level : {0, 13})
        EXPECT_THROW(compressedImageRows(rows, Samples::rgba, {level, RowFilter::none}),
                     std::invalid_argument);
}

} // namespace
} // namespace survey
