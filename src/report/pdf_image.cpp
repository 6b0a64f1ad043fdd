#include "pdf_image.h"

#include <QPainter>
#include <QString>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "core/utf8_path.h"
#include "report/page_flow_document.h"

namespace survey {

namespace {

bool isOpaque(const QImage& image) {
    if (!image.hasAlphaChannel())
        return true;
    const int width = image.width();
    const int height = image.height();
    for (int row = 0; row < height; ++row) {
        const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(row));
        for (int column = 0; column < width; ++column)
            if (qAlpha(pixels[column]) != 255)
                return false;
    }
    return true;
}

/// The image in a 32-bit format whose opaque pixels hold their colour as it is, laid over white paper
/// where it is not opaque.
QImage opaque32(const QImage& image) {
    QImage pixels = image;
    if (pixels.format() != QImage::Format_RGB32 && pixels.format() != QImage::Format_ARGB32 &&
        pixels.format() != QImage::Format_ARGB32_Premultiplied)
        pixels = pixels.convertToFormat(pixels.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                 : QImage::Format_RGB32);
    if (isOpaque(pixels))
        return pixels;
    QImage paper(pixels.size(), QImage::Format_RGB32);
    paper.fill(Qt::white);
    QPainter painter(&paper);
    painter.drawImage(0, 0, pixels);
    painter.end();
    return paper;
}

void rgbRow(const QImage& opaque, int y, unsigned char* out) {
    const auto* pixels = reinterpret_cast<const QRgb*>(opaque.constScanLine(y));
    const int width = opaque.width();
    for (int x = 0; x < width; ++x, out += 3) {
        out[0] = static_cast<unsigned char>(qRed(pixels[x]));
        out[1] = static_cast<unsigned char>(qGreen(pixels[x]));
        out[2] = static_cast<unsigned char>(qBlue(pixels[x]));
    }
}

/// A deflate stream that appends its output to a string.
class Deflater {
public:
    // Figures shrink to a few per cent of their pixels: the output starts small and grows when needed,
    // instead of claiming (and zeroing) room for the worst case of incompressible input.
    static constexpr std::size_t firstOutputSize = 64 * 1024;

    Deflater(int level, std::size_t expected) {
        if (deflateInit(&stream_, level) != Z_OK)
            throw std::runtime_error("cannot start compressing an image of the report");
        out_.resize(
            std::min<std::size_t>(deflateBound(&stream_, static_cast<uLong>(expected)), firstOutputSize));
    }
    ~Deflater() { deflateEnd(&stream_); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    void add(const unsigned char* data, std::size_t size, bool last) {
        stream_.next_in = const_cast<Bytef*>(data);
        stream_.avail_in = static_cast<uInt>(size);
        do {
            if (stream_.total_out == out_.size())
                out_.resize(out_.size() * 2 + 64);
            stream_.next_out = reinterpret_cast<Bytef*>(out_.data()) + stream_.total_out;
            stream_.avail_out = static_cast<uInt>(out_.size() - stream_.total_out);
            const int status = deflate(&stream_, last ? Z_FINISH : Z_NO_FLUSH);
            if (status == Z_STREAM_END)
                return;
            if (status == Z_STREAM_ERROR)
                throw std::runtime_error("cannot compress an image of the report");
        } while (stream_.avail_in > 0 || last);
    }

    std::string take() {
        out_.resize(stream_.total_out);
        return std::move(out_);
    }

private:
    z_stream stream_{};
    std::string out_;
};

void requireRegularFile(const std::filesystem::path& file) {
    if (!std::filesystem::is_regular_file(file))
        throw ReportError("the image " + utf8FromPath(file) + " does not exist");
}

[[noreturn]] void notPng(const std::filesystem::path& file) {
    throw ReportError("the image " + utf8FromPath(file) + " cannot be read as PNG");
}

} // namespace

FlateImage deflateImage(const QImage& image, int level) {
    const QImage opaque = opaque32(image);
    const auto rowBytes = static_cast<std::size_t>(opaque.width()) * 3;
    Deflater deflater(level, rowBytes * static_cast<std::size_t>(opaque.height()));
    std::vector<unsigned char> row(rowBytes);
    for (int y = 0; y < opaque.height(); ++y) {
        rgbRow(opaque, y, row.data());
        deflater.add(row.data(), row.size(), y + 1 == opaque.height());
    }
    if (opaque.height() == 0)
        deflater.add(nullptr, 0, true);
    return {opaque.width(), opaque.height(), deflater.take()};
}

QImage readPngFigure(const std::filesystem::path& file) {
    requireRegularFile(file);
    QImage image;
    if (!image.load(QString::fromStdString(utf8FromPath(file)), "PNG") || image.isNull())
        notPng(file);
    return image;
}

void checkPngFigure(const std::filesystem::path& file) {
    requireRegularFile(file);
    // The signature, then the header chunk's length and type.
    static constexpr std::array<unsigned char, 16> head = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',
                                                           0,    0,   0,   13,  'I',  'H',  'D',  'R'};
    std::array<unsigned char, 16> bytes{};
    std::ifstream in(file, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), bytes.size()) || bytes != head)
        notPng(file);
}

} // namespace survey
