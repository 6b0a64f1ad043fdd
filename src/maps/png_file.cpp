#include "png_file.h"

#include <png.h>
#include <zlib.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace survey {

namespace {

// Plot images are mostly runs of flat colour: the Sub filter turns those runs into zeros, which run-length
// matching at the fastest level compresses almost as well as the default settings at a fraction of the time.
constexpr int compressionLevel = 1;

// Plain C between setjmp and a possible longjmp from libpng: no object with a destructor is alive here.
bool encode(std::FILE* out, const QImage* image, char* message, std::size_t messageSize) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) {
        std::snprintf(message, messageSize, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        std::snprintf(message, messageSize, "the PNG encoder failed");
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, out);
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
    errno = 0;
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (!out)
        throw std::runtime_error("cannot write the image " + file.string() +
                                 (errno ? std::string(": ") + std::strerror(errno) : std::string()));
    char message[128] = "";
    bool written = encode(out, &image, message, sizeof message);
    if (std::fclose(out) != 0 && written) {
        written = false;
        std::snprintf(message, sizeof message, "%s", std::strerror(errno));
    }
    if (!written) {
        std::remove(file.c_str());
        throw std::runtime_error("cannot write the image " + file.string() + ": " + message);
    }
}

} // namespace survey
