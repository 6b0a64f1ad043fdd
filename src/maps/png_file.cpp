#include "png_file.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "core/file_system.h"
#include "core/utf8_path.h"

namespace survey {

namespace {

// Plot images are mostly runs of flat colour: the Sub filter turns those runs into zeros, which run-length
// matching at the fastest level compresses almost as well as the default settings at a fraction of the time.
constexpr int compressionLevel = 1;

struct PngBytes {
    std::string bytes;
    bool outOfMemory = false;
};

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<PngBytes*>(png_get_io_ptr(png));
    try {
        out->bytes.append(reinterpret_cast<const char*>(data), length);
    } catch (...) {
        out->outOfMemory = true;
    }
    if (out->outOfMemory)
        png_error(png, "out of memory"); // outside the handler: it leaves by longjmp
}

void flushNothing(png_structp) {}

// Plain C between setjmp and a possible longjmp from libpng: no object with a destructor is alive here.
bool encode(PngBytes* out, const QImage* image, char* message, std::size_t messageSize) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) {
        std::snprintf(message, messageSize, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        std::snprintf(message, messageSize, "%s",
                      out->outOfMemory ? "out of memory" : "the PNG encoder failed");
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, appendBytes, flushNothing);
    png_set_compression_level(png, compressionLevel);
    png_set_compression_strategy(png, Z_RLE);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image->width()),
                 static_cast<png_uint_32>(image->height()), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    // 32-bit ARGB pixels lie in memory as B, G, R, A on little-endian machines.
    if (QSysInfo::ByteOrder == QSysInfo::LittleEndian)
        png_set_bgr(png);
    else
        png_set_swap_alpha(png);
    for (int y = 0; y < image->height(); ++y)
        png_write_row(png, image->constScanLine(y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

void writeRgbaPng(const QImage& image, const std::filesystem::path& file) {
    if (image.format() != QImage::Format_ARGB32 && image.format() != QImage::Format_ARGB32_Premultiplied)
        throw std::invalid_argument("PNG writer: the image is not a 32-bit ARGB image");
    PngBytes png;
    char message[128] = "";
    if (!encode(&png, &image, message, sizeof message))
        throw std::runtime_error("cannot write the image " + utf8FromPath(file) + ": " + message);
    writeFileAtomically(file, png.bytes, "the image " + utf8FromPath(file));
}

} // namespace survey
