// The figures' PNG files, read back by Qt's own PNG reader.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include "maps/png_file.h"
#include "support/sample_image.h"
#include "support/temp_dir.h"

namespace survey {
namespace {

TEST(PngFile, ReadsBackAsTheSamePixelsWithAnAlphaChannel) {
    const testing::TempDir dir;
    for (const QImage::Format format : {QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied}) {
        const QImage image = testing::figureLikeImage(301, 97, format);
        const auto file = dir.path() / "figure.png";
        // Both rounds use the same file name, so the second write must fully replace the first
        // image.
        writeRgbaPng(image, file);
        const QImage back(QString::fromStdString(file.string()), "PNG");
        ASSERT_FALSE(back.isNull()) << "not readable as PNG (format " << format << ")";
        EXPECT_TRUE(back.hasAlphaChannel());
        // QImage equality also compares the formats, and premultiplied colours are stored
        // differently from straight ones, so both sides are brought to ARGB32 first.
        EXPECT_EQ(back.convertToFormat(QImage::Format_ARGB32), image.convertToFormat(QImage::Format_ARGB32))
            << "format " << format;
    }
}

} // namespace
} // namespace survey
