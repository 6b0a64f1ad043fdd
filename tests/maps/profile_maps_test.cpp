#include <gtest/gtest.h>

#include <QImage>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "maps/profile_maps.h"
#include "profile_fixture.h"
#include "support/temp_dir.h"

namespace survey {
namespace {

using testing::TempDir;
using testing::WorkingFolder;

// Reads the first 26 bytes of a PNG: signature, IHDR length and type, width, height, bit depth, colour type.
std::array<unsigned char, 26> pngHead(const std::filesystem::path& file) {
    std::array<unsigned char, 26> head{};
    std::ifstream in(file, std::ios::binary);
    in.read(reinterpret_cast<char*>(head.data()), head.size());
    return head;
}

std::uint32_t bigEndian(const std::array<unsigned char, 26>& bytes, std::size_t at) {
    return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
           (std::uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
}

class DrawProfileMaps : public ::testing::Test {
  protected:
    void TearDown() override { discardProfileMaps(); }
    TempDir dir;
    WorkingFolder working{dir.path()};
};

TEST_F(DrawProfileMaps, SavesFourRgbaImagesWithTheFramesAspect) {
    std::filesystem::create_directories("Acme");
    testing::writeText("Acme/Acme.csv", testing::profileCsv(300, 7));
    std::ostringstream out;
    drawProfileMaps(testing::stateFor("Acme", "Acme"), out);

    struct Case {
        const char* file;
        double aspect; // width / height of the report frame
    };
    for (const Case& c : {Case{"1.png", 200.0 / 100}, Case{"2.png", 200.0 / 110}, Case{"3.png", 200.0 / 110},
                          Case{"4.png", 200.0 / 110}}) {
        SCOPED_TRACE(c.file);
        const auto head = pngHead(std::filesystem::path("Acme") / c.file);
        ASSERT_EQ(head[1], 'P');
        ASSERT_EQ(std::string(head.begin() + 12, head.begin() + 16), "IHDR");
        const double width = bigEndian(head, 16);
        const double height = bigEndian(head, 20);
        EXPECT_NEAR(width / height, c.aspect, 0.01);
        // 200 mm at 100 to 150 dots per inch
        EXPECT_GE(width, 787);
        EXPECT_LE(width, 1182);
        EXPECT_EQ(head[24], 8) << "bit depth";
        EXPECT_EQ(head[25], 6) << "colour type: RGB with alpha";
        const QImage image(QString::fromStdString("Acme/" + std::string(c.file)));
        EXPECT_EQ(image.pixel(0, 0), qRgba(255, 255, 255, 255));
        EXPECT_EQ(image.pixel(image.width() - 1, image.height() - 1), qRgba(255, 255, 255, 255));
    }
    EXPECT_EQ(openFigures().size(), 4u);
}

} // namespace
} // namespace survey
