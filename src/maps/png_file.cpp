#include "png_file.h"

#include <zlib.h>

#include <array>
#include <cstdint>
#include <future>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/deflate.h"
#include "core/file_system.h"
#include "core/utf8_path.h"

namespace survey {

namespace {

constexpr std::string_view signature("\x89PNG\r\n\x1a\n", 8);

// Chosen by bench_compression over a scan's own figures.
constexpr Compression figureCompression{2, RowFilter::none};

void appendBigEndian(std::string& out, std::uint32_t value) {
    // The highest byte goes first: 300 is written as 00 00 01 2C.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// A chunk: its data's length, its type, the data, and the CRC-32 of type and data.
void appendChunk(std::string& out, std::string_view type, std::string_view data) {
    appendBigEndian(out, static_cast<std::uint32_t>(data.size()));
    // An offset rather than a pointer, since the appends that follow may move the string's buffer.
    const std::size_t typeAt = out.size();
    out.append(type);
    out.append(data);
    const auto* covered = reinterpret_cast<const Bytef*>(out.data() + typeAt);
    appendBigEndian(out, static_cast<std::uint32_t>(crc32_z(0, covered, out.size() - typeAt)));
}

std::string header(const QImage& image) {
    std::string data;
    appendBigEndian(data, static_cast<std::uint32_t>(image.width()));
    appendBigEndian(data, static_cast<std::uint32_t>(image.height()));
    // 8 bits per sample, colour type 6 (RGB with alpha), deflate, adaptive filtering, no interlace.
    data.append({'\x08', '\x06', '\x00', '\x00', '\x00'});
    return data;
}

// The figures are drawn at 96 pixels per inch (a QImage's resolution, at which their fonts are sized),
// which pHYs gives as pixels per metre.
constexpr std::uint32_t figurePixelsPerMetre = 3780;

// How the pixels are meant: sRGB (perceptual rendering intent), with the gamma and chromaticities that the
// PNG standard gives for it, for readers that know no sRGB chunk; and the figure's size through pHYs.
void appendColourAndSizeChunks(std::string& png) {
    appendChunk(png, "sRGB", std::string_view("\x00", 1));
    std::string gamma;
    appendBigEndian(gamma, 45455);
    appendChunk(png, "gAMA", gamma);
    std::string chromaticities;
    for (const std::uint32_t value : {31270u, 32900u, 64000u, 33000u, 30000u, 60000u, 15000u, 6000u})
        appendBigEndian(chromaticities, value);
    appendChunk(png, "cHRM", chromaticities);
    std::string physical;
    appendBigEndian(physical, figurePixelsPerMetre);
    appendBigEndian(physical, figurePixelsPerMetre);
    physical.push_back('\x01'); // the unit is the metre
    appendChunk(png, "pHYs", physical);
}

std::string pngBytes(const QImage& image) {
    const std::string pixels =
        compressedImageRows({image.constBits(), image.bytesPerLine(), image.width(), image.height()},
                            Samples::rgba, figureCompression);
    std::string png(signature);
    png.reserve(signature.size() + 7 * 12 + 13 + 1 + 4 + 32 + 9 + pixels.size());
    appendChunk(png, "IHDR", header(image));
    appendColourAndSizeChunks(png);
    appendChunk(png, "IDAT", pixels);
    appendChunk(png, "IEND", {});
    return png;
}

} // namespace

std::string rgbaPng(const QImage& image) {
    // Straight and premultiplied pixels hold the same values when opaque, so either format will
    // do.
    if (image.format() != QImage::Format_ARGB32 && image.format() != QImage::Format_ARGB32_Premultiplied)
        throw std::invalid_argument("PNG writer: the image is not a 32-bit ARGB image");
    return pngBytes(image);
}

void writePngFile(std::shared_future<std::string> png, const std::filesystem::path& file) {
    const std::string what = "the image " + utf8FromPath(file);
    try {
        // get() rethrows a failure of the encoding here, so running out of memory there is also
        // reported with the file's name.
        writeFileAtomically(file, png.get(), what);
    } catch (const std::bad_alloc&) {
        throw std::runtime_error("cannot write " + what + ": out of memory");
    }
}

void writeRgbaPng(const QImage& image, const std::filesystem::path& file) {
    // Capturing the image by reference works because the deferred call runs inside writePngFile,
    // before this function returns.
    writePngFile(std::async(std::launch::deferred, [&image] { return rgbaPng(image); }).share(), file);
}

} // namespace survey
