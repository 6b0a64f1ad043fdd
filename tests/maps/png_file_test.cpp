// The figures' PNG files, read back by Qt's own PNG reader.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include "maps/png_file.h"
#include "support/temp_dir.h"

namespace survey {
namespace {

// Flat areas, a gradient and noise, with an odd width; every pixel opaque, as figures are.
QImage figureLikeImage(QImage::Format format) {
    QImage image(301, 97, format);
    unsigned noise = 2024;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            noise = noise * 1103515245u + 12345u;
            const int shade = (noise >> 16) & 0xFF;
            image.setPixel(x, y,
                           y < 30   ? qRgb(255, 255, 255)
                           : y < 60 ? qRgb(x * 255 / 300, 255 - y, 40)
                                    : qRgb(shade, 255 - shade, shade / 3));
        }
    return image;
}

TEST(PngFile, ReadsBackAsTheSamePixelsWithAnAlphaChannel) {
    const testing::TempDir dir;
    for (const QImage::Format format : {QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied}) {
        const QImage image = figureLikeImage(format);
        const auto file = dir.path() / "figure.png";
        writeRgbaPng(image, file);
        const QImage back(QString::fromStdString(file.string()), "PNG");
        ASSERT_FALSE(back.isNull()) << "not readable as PNG (format " << format << ")";
        EXPECT_TRUE(back.hasAlphaChannel());
        EXPECT_EQ(back.convertToFormat(QImage::Format_ARGB32), image.convertToFormat(QImage::Format_ARGB32))
            << "format " << format;
    }
}

} // namespace
} // namespace survey
