#include "deflate.h"

#include <libdeflate.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "core/errors.h"

namespace survey {

namespace {

static_assert(std::endian::native == std::endian::little, "pixel words are stored as little-endian bytes");

// Figures are mostly flat colour: the fastest level keeps them within a few per cent of the best size.
constexpr int compressionLevel = 1;

struct CompressorDeleter {
    void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

// A 0xAARRGGBB pixel as the word whose little-endian bytes are R, G, B, A.
std::uint32_t inFileOrder(std::uint32_t argb) {
    return (argb & 0xFF00FF00u) | ((argb >> 16) & 0xFFu) | ((argb & 0xFFu) << 16);
}

// The four byte-wise differences a - b modulo 256, computed in one word.
std::uint32_t byteDifferences(std::uint32_t a, std::uint32_t b) {
    return ((a | 0x80808080u) - (b & 0x7F7F7F7Fu)) ^ ((a ^ ~b) & 0x80808080u);
}

void storeWord(unsigned char* at, std::uint32_t word) {
    std::memcpy(at, &word, 4);
}

// Writes the filter type and the row's samples at `out`, using `words` (one per pixel) as scratch. Each
// pixel is stored as a whole word; with three samples its fourth byte is overwritten by the next pixel or
// the next row's filter type, so the buffer needs one byte to spare after the last row. The loops are
// plain passes over whole words, which the compiler runs on vector registers.
void filterRow(const unsigned char* row, int width, std::size_t channels, std::uint32_t* words,
               unsigned char* out) {
    *out++ = 1; // Sub
    if (width == 0)
        return;
    for (int x = 0; x < width; ++x) {
        std::uint32_t argb;
        std::memcpy(&argb, row + std::size_t(x) * 4, 4);
        words[x] = inFileOrder(argb);
    }
    storeWord(out, words[0]);
    if (channels == 4) {
        for (int x = 1; x < width; ++x)
            storeWord(out + std::size_t(x) * 4, byteDifferences(words[x], words[x - 1]));
    } else {
        for (int x = 1; x < width; ++x)
            storeWord(out + std::size_t(x) * 3, byteDifferences(words[x], words[x - 1]));
    }
}

} // namespace

std::string compressedImageRows(const PixelRows& pixels, Samples samples) {
    const auto channels = static_cast<std::size_t>(samples);
    const std::size_t rowSize = 1 + std::size_t(pixels.width) * channels;
    const std::size_t size = rowSize * std::size_t(pixels.height);
    // Filled completely below: no time is spent clearing the buffers first.
    const std::unique_ptr<unsigned char[]> rows(new unsigned char[size + 1]);
    const std::unique_ptr<std::uint32_t[]> words(new std::uint32_t[std::size_t(pixels.width)]);
    for (int y = 0; y < pixels.height; ++y)
        filterRow(pixels.first + pixels.stride * y, pixels.width, channels, words.get(),
                  rows.get() + rowSize * std::size_t(y));

    const std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(
        libdeflate_alloc_compressor(compressionLevel));
    if (!compressor)
        throw std::bad_alloc();
    const std::size_t bound = libdeflate_zlib_compress_bound(compressor.get(), size);
    const std::unique_ptr<char[]> stream(new char[bound]);
    const std::size_t compressed =
        libdeflate_zlib_compress(compressor.get(), rows.get(), size, stream.get(), bound);
    if (compressed == 0)
        throw ProgramError("compressed image rows outgrew the compressor's own bound");
    return std::string(stream.get(), compressed);
}

} // namespace survey
