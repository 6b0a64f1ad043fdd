// The figures' PNG files, read back by Qt's own PNG reader.
#include <gtest/gtest.h>

#include <QColorSpace>
#include <QImage>
#include <QProcess>
#include <QString>

#include "maps/png_file.h"
#include "support/sample_image.h"
#include "support/temp_dir.h"

namespace survey {
namespace {

// Covers straight and premultiplied alpha. Both passes write the same file name, so the second
// replaces an existing file.
TEST(PngFile, ReadsBackAsTheSamePixelsWithAnAlphaChannel) {
    const testing::TempDir dir;
    for (const QImage::Format format : {QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied}) {
        // Turning premultiplied pixels back into straight ones rounds, so the expected image comes
        // from Qt's own conversion of this input and not from the colours first drawn.
        const QImage image = testing::figureLikeImage(301, 97, format);
        const auto file = dir.path() / "figure.png";
        writeRgbaPng(image, file);
        const QImage back(QString::fromStdString(file.string()), "PNG");
        ASSERT_FALSE(back.isNull()) << "not readable as PNG (format " << format << ")";
        EXPECT_TRUE(back.hasAlphaChannel());
        // Qt reads the file's sRGB chunk into the image's colour space.
        QImage expected = image.convertToFormat(QImage::Format_ARGB32);
        // Comparing images takes in the colour space, so without this equal pixels would still
        // count as different.
        expected.setColorSpace(QColorSpace::SRgb);
        EXPECT_EQ(back.convertToFormat(QImage::Format_ARGB32), expected) << "format " << format;
    }
}

TEST(PngFile, NamesItsColourSpaceAndPrintSize) {
    const testing::TempDir dir;
    const auto file = dir.path() / "figure.png";
    writeRgbaPng(testing::figureLikeImage(960, 480, QImage::Format_ARGB32_Premultiplied), file);
    QProcess pngcheck;
    pngcheck.start("pngcheck", {"-v", QString::fromStdString(file.string())});
    // Also fails when pngcheck is not installed, as a process that never started cannot finish.
    ASSERT_TRUE(pngcheck.waitForFinished(30000));
    const std::string report = pngcheck.readAllStandardOutput().toStdString();
    EXPECT_EQ(pngcheck.exitCode(), 0) << report;
    // Each chunk before the image data, as pngcheck describes it.
    const char* chunks[] = {"chunk sRGB at offset", "rendering intent = perceptual",
                            "chunk gAMA at offset", "length 4: 0.45455",
                            "chunk cHRM at offset", "White x = 0.3127 y = 0.329,  Red x = 0.64 y = 0.33",
                            "chunk pHYs at offset", "length 9: 3780x3780 pixels/meter (96 dpi)",
                            "chunk IDAT at offset"};
    // The position of this heading is where the ordered search below begins.
    std::size_t at = report.find("960 x 480 image, 32-bit RGB+alpha, non-interlaced");
    ASSERT_NE(at, std::string::npos) << report;
    for (const char* chunk : chunks) {
        // Each search starts at the previous match, so the texts must appear in the listed order;
        // a chunk that is present but too early fails.
        at = report.find(chunk, at);
        ASSERT_NE(at, std::string::npos) << chunk << " in\n" << report;
    }
    EXPECT_NE(report.find("chunk cHRM"), std::string::npos) << report;
    EXPECT_NE(report.find("No errors detected"), std::string::npos) << report;
    // Readers take the size as the figure's size: 960 pixels at 96 per inch are 254 mm.
    const QImage back(QString::fromStdString(file.string()), "PNG");
    // 96 pixels per inch are 96 / 0.0254 = 3779.5 per metre, and PNG stores whole numbers, hence
    // 3780.
    EXPECT_EQ(back.dotsPerMeterX(), 3780);
    EXPECT_EQ(back.dotsPerMeterY(), 3780);
}

} // namespace
} // namespace survey
