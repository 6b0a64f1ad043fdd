// The report's own image objects against the ones the PDF library makes itself.
#include <gtest/gtest.h>

#include <hpdf.h>

#include <QImage>

#include <functional>
#include <string>

#include "report/flate_image_stream.h"
#include "report/pdf_image.h"

namespace survey {
namespace {

constexpr int width = 301;
constexpr int height = 257;

/// An opaque figure-like image: flat areas, a gradient and a noisy band, with an odd width. The noise
/// compresses to more than the compressor's first output buffer, so that the buffer has to grow.
QImage sampleImage() {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    unsigned noise = 12345;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            noise = noise * 1103515245u + 12345u;
            const int shade = (noise >> 16) & 0xFF;
            image.setPixel(x, y,
                           y < 50    ? qRgb(255, 255, 255)
                           : y < 100 ? qRgb(x * 255 / 300, 255 - y, 40)
                                     : qRgb(shade, shade / 2, 255 - shade));
        }
    return image;
}

/// A one-page document showing the image that `load` makes, as the library writes it.
std::string documentWith(const std::function<HPDF_Image(HPDF_Doc)>& load) {
    HPDF_Doc doc = HPDF_New(nullptr, nullptr);
    EXPECT_NE(doc, nullptr);
    HPDF_Page page = HPDF_AddPage(doc);
    HPDF_Image image = load(doc);
    EXPECT_NE(image, nullptr);
    HPDF_Page_DrawImage(page, image, 10, 10, width, height);
    HPDF_SaveToStream(doc);
    std::string bytes(HPDF_GetStreamSize(doc), '\0');
    auto size = static_cast<HPDF_UINT32>(bytes.size());
    const HPDF_STATUS read = HPDF_ReadFromStream(doc, reinterpret_cast<HPDF_BYTE*>(bytes.data()), &size);
    EXPECT_TRUE(read == HPDF_OK || read == HPDF_STREAM_EOF) << read;
    bytes.resize(size);
    HPDF_Free(doc);
    return bytes;
}

// The report fills image streams itself so that it can choose the compression level. At zlib's default
// level, which the library always uses, the result must be the library's own file, byte for byte: a
// library version that writes image objects differently fails here.
TEST(FlateImageStream, AtTheLibrarysLevelIsTheLibrarysOwnImageByteForByte) {
    const QImage image = sampleImage();
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    std::string samples;
    for (int y = 0; y < rgb.height(); ++y)
        samples.append(reinterpret_cast<const char*>(rgb.constScanLine(y)),
                       static_cast<std::size_t>(rgb.width()) * 3);

    const std::string own = documentWith([&](HPDF_Doc doc) {
        HPDF_SetCompressionMode(doc, HPDF_COMP_IMAGE);
        return HPDF_LoadRawImageFromMem(doc, reinterpret_cast<const HPDF_BYTE*>(samples.data()), width,
                                        height, HPDF_CS_DEVICE_RGB, 8);
    });
    const std::string ours =
        documentWith([&](HPDF_Doc doc) { return loadFlateImage(doc, deflateImage(image, 6)); });

    ASSERT_NE(own.find("/FlateDecode"), std::string::npos);
    ASSERT_GT(deflateImage(image, 6).stream.size(), 64u * 1024);
    EXPECT_EQ(ours.size(), own.size());
    EXPECT_TRUE(ours == own) << "the image objects differ";
}

} // namespace
} // namespace survey
