#include "deflate.h"

#include <libdeflate.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

#include "core/errors.h"

namespace survey {

namespace {

static_assert(std::endian::native == std::endian::little, "pixel words are stored as little-endian bytes");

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

// Each pixel of the row in file order. A plain pass over whole words, which the compiler runs on vector
// registers, as it does the filters below.
void inFileOrder(const unsigned char* row, int width, std::uint32_t* pixels) {
    for (int x = 0; x < width; ++x) {
        std::uint32_t argb;
        std::memcpy(&argb, row + std::size_t(x) * 4, 4);
        pixels[x] = inFileOrder(argb);
    }
}

void subFilter(const std::uint32_t* pixels, int width, std::uint32_t* differences) {
    differences[0] = pixels[0];
    for (int x = 1; x < width; ++x)
        differences[x] = byteDifferences(pixels[x], pixels[x - 1]);
}

void upFilter(const std::uint32_t* pixels, const std::uint32_t* above, int width,
              std::uint32_t* differences) {
    for (int x = 0; x < width; ++x)
        differences[x] = byteDifferences(pixels[x], above[x]);
}

// The red, green and blue bytes of each word, packed: every four words make three.
void storeWithoutAlpha(const std::uint32_t* words, int width, unsigned char* out) {
    int x = 0;
    for (; x + 4 <= width; x += 4, out += 12) {
        const std::uint32_t* w = words + x;
        storeWord(out, (w[0] & 0xFFFFFFu) | (w[1] << 24));
        storeWord(out + 4, ((w[1] >> 8) & 0xFFFFu) | (w[2] << 16));
        storeWord(out + 8, ((w[2] >> 16) & 0xFFu) | (w[3] << 8));
    }
    for (; x < width; ++x, out += 3) {
        out[0] = static_cast<unsigned char>(words[x]);
        out[1] = static_cast<unsigned char>(words[x] >> 8);
        out[2] = static_cast<unsigned char>(words[x] >> 16);
    }
}

// Rows in file order and filtered. Keeps the row above for the Up filter: three rows of words in all.
class RowFilterer {
public:
    RowFilterer(int width, Samples samples, RowFilter filter)
        : width_(width), samples_(samples), filter_(filter),
          words_(new std::uint32_t[3 * std::size_t(width)]), pixels_(words_.get()), above_(pixels_ + width),
          differences_(above_ + width) {
        std::memset(above_, 0, std::size_t(width) * 4); // the row above the first counts as zeros
    }

    // Writes the filter type and the row's samples at `out`.
    void filter(const unsigned char* row, unsigned char* out) {
        *out++ = static_cast<unsigned char>(filter_);
        if (width_ == 0)
            return;
        inFileOrder(row, width_, pixels_);
        const std::uint32_t* samples = pixels_;
        if (filter_ == RowFilter::sub) {
            subFilter(pixels_, width_, differences_);
            samples = differences_;
        } else if (filter_ == RowFilter::up) {
            upFilter(pixels_, above_, width_, differences_);
            samples = differences_;
            std::swap(pixels_, above_);
        }
        if (samples_ == Samples::rgba)
            std::memcpy(out, samples, std::size_t(width_) * 4);
        else
            storeWithoutAlpha(samples, width_, out);
    }

private:
    int width_;
    Samples samples_;
    RowFilter filter_;
    std::unique_ptr<std::uint32_t[]> words_;
    std::uint32_t* pixels_;
    std::uint32_t* above_;
    std::uint32_t* differences_;
};

} // namespace

std::string compressedImageRows(const PixelRows& pixels, Samples samples, Compression compression) {
    if (compression.level < 1 || compression.level > 12)
        throw std::invalid_argument("image compression: level " + std::to_string(compression.level) +
                                    " is not from 1 to 12");
    const auto channels = static_cast<std::size_t>(samples);
    const std::size_t rowSize = 1 + std::size_t(pixels.width) * channels;
    const std::size_t size = rowSize * std::size_t(pixels.height);
    // Filled completely below: no time is spent clearing the buffer first.
    const std::unique_ptr<unsigned char[]> rows(new unsigned char[size]);
    RowFilterer filterer(pixels.width, samples, compression.filter);
    for (int y = 0; y < pixels.height; ++y)
        filterer.filter(pixels.first + pixels.stride * y, rows.get() + rowSize * std::size_t(y));

    const std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(
        libdeflate_alloc_compressor(compression.level));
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
