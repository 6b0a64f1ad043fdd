// The report's own image objects, as a PDF reader decodes them.
#include <gtest/gtest.h>

#include <hpdf.h>

#include <QImage>
#include <QString>

#include <filesystem>
#include <functional>
#include <string>

#include "report/flate_image_stream.h"
#include "report/pdf_image.h"
#include "report/pdf_reader.h"
#include "support/file_bytes.h"
#include "support/sample_image.h"
#include "support/temp_dir.h"

namespace survey {
namespace {

constexpr int width = 301;
constexpr int height = 257;

/// Flat areas, a gradient and noise, with an odd width. The noise compresses to more than 64 KiB.
QImage sampleImage() {
    return testing::figureLikeImage(width, height, QImage::Format_ARGB32_Premultiplied);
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

// The report fills image streams itself, filtered as PNG rows and compressed once. A reader must get the
// image's own pixels back: the predictor's parameters (colours, columns) decide that, and an odd width
// catches a wrong row length.
TEST(FlateImageStream, ReadersDecodeTheImagesOwnPixels) {
    const QImage image = sampleImage();
    const testing::TempDir dir;
    const std::filesystem::path document = dir.path() / "image.pdf";
    testing::writeFile(document,
                       documentWith([&](HPDF_Doc doc) { return loadFlateImage(doc, deflateImage(image)); }));
    ASSERT_GT(deflateImage(image).stream.size(), 64u * 1024) << "the noise band should not compress away";

    testing::runTool("pdfimages", {"-png", document.string(), (dir.path() / "decoded").string()});
    const QImage decoded(QString::fromStdString((dir.path() / "decoded-000.png").string()));
    ASSERT_FALSE(decoded.isNull()) << "pdfimages wrote no image";
    EXPECT_EQ(decoded.convertToFormat(QImage::Format_RGB32), image.convertToFormat(QImage::Format_RGB32));
}

} // namespace
} // namespace survey
