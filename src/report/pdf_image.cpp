/*
 * Prepares figures for the PDF: deflateImage turns an image in memory into compressed RGB rows,
 * and readPngFigure and checkPngFigure deal with the PNG files on disk. An image passes through
 * opaque32, which brings it to a 32-bit format and removes transparency, before
 * compressedImageRows filters and packs its rows. Both file functions first require a regular file
 * and report failures with the same two messages, so a cheap check and a full read fail in the
 * same words.
 */
#include "pdf_image.h"

#include <QPainter>
#include <QString>

#include <array>
#include <cstdint>
#include <fstream>
#include <stdexcept>

#include "core/deflate.h"
#include "core/utf8_path.h"
#include "report/page_flow_document.h"

namespace survey {

namespace {

// Chosen by bench_compression over a scan's own figures.
constexpr Compression figureCompression{2, RowFilter::none};

// ANDs all pixels together, so the alpha byte stays 255 only if every pixel has alpha 255: one
// pixel at 0x80 leaves 0x80 and the answer is false.
bool isOpaque(const QImage& image) {
    if (!image.hasAlphaChannel())
        return true;
    const int width = image.width();
    std::uint32_t allPixels = 0xFFFFFFFFu;
    for (int row = 0; row < image.height(); ++row) {
        const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(row));
        for (int column = 0; column < width; ++column)
            allPixels &= pixels[column];
    }
    return qAlpha(allPixels) == 255;
}

/// The image in a 32-bit format whose opaque pixels hold their colour as it is, laid over white paper
/// where it is not opaque.
QImage opaque32(const QImage& image) {
    QImage pixels = image;
    if (pixels.format() != QImage::Format_RGB32 && pixels.format() != QImage::Format_ARGB32 &&
        pixels.format() != QImage::Format_ARGB32_Premultiplied)
        pixels = pixels.convertToFormat(pixels.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                 : QImage::Format_RGB32);
    // With alpha 255 everywhere, premultiplied and plain colours are equal, so the pixels can be
    // used without a painting pass.
    if (isOpaque(pixels))
        return pixels;
    QImage paper(pixels.size(), QImage::Format_RGB32);
    paper.fill(Qt::white);
    QPainter painter(&paper);
    painter.drawImage(0, 0, pixels);
    // The painter must let go of the paper before the image is returned.
    painter.end();
    return paper;
}

void requireRegularFile(const std::filesystem::path& file) {
    if (!std::filesystem::is_regular_file(file))
        throw ReportError("the image " + utf8FromPath(file) + " does not exist");
}

[[noreturn]] void notPng(const std::filesystem::path& file) {
    throw ReportError("the image " + utf8FromPath(file) + " cannot be read as PNG");
}

} // namespace

FlateImage deflateImage(const QImage& image) {
    // Held in a local because the row view below only borrows its bits. The stride is passed
    // separately from the width, since a row's byte length is not its pixel count.
    const QImage opaque = opaque32(image);
    return {opaque.width(), opaque.height(),
            compressedImageRows({opaque.constBits(), opaque.bytesPerLine(), opaque.width(), opaque.height()},
                                Samples::rgb, figureCompression)};
}

QImage readPngFigure(const std::filesystem::path& file) {
    requireRegularFile(file);
    QImage image;
    // Naming the format makes Qt decode as PNG whatever the file's extension says.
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
    // A file shorter than 16 bytes fails the read, so it is refused before the comparison. Damage
    // after the first 16 bytes shows only when readPngFigure decodes the file.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), bytes.size()) || bytes != head)
        notPng(file);
}

} // namespace survey
