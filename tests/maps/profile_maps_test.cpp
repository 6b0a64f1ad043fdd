/*
 * Tests the path from a profile data file to four figures and their image files 1.png to 4.png.
 * Most tests write a generated data file into a customer folder, save the maps from it and inspect
 * the files, the images handed over or the open figures. The figures stay registered for the whole
 * process after saving, so the fixture discards them after each test, and a test that saves twice
 * does so in between. Working out the maps and drawing them are separate steps: the first may run
 * on any thread and reports faults in the data, the second makes the figures.
 */
#include <gtest/gtest.h>

#include <QColorSpace>
#include <QImage>

#include <qcustomplot.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "geometry/centre_band.h"
#include "geometry/profile_data.h"
#include "geometry/profile_fixture.h"
#include "maps/figure_registry.h"
#include "maps/profile_maps.h"
#include "saved_maps_fixture.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"
#include "survey_state_fixture.h"

namespace survey {
namespace {

using testing::readFile;
using testing::TempDir;
using testing::WorkingFolder;

// Reads the first 26 bytes of a PNG: signature, IHDR length and type, width, height, bit depth, colour type.
std::array<unsigned char, 26> pngHead(const std::filesystem::path& file) {
    // Zeroed first, so a missing or short file leaves zeros that fail the signature check instead
    // of random bytes.
    std::array<unsigned char, 26> head{};
    std::ifstream in(file, std::ios::binary);
    in.read(reinterpret_cast<char*>(head.data()), head.size());
    return head;
}

// PNG stores numbers with the highest byte first: 0, 0, 4, 0 gives 4 * 256 = 1024. The bytes are
// widened before shifting, since a plain byte would be shifted as a signed int. `at` must be at
// most 22.
std::uint32_t bigEndian(const std::array<unsigned char, 26>& bytes, std::size_t at) {
    return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
           (std::uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
}

// Gives each test an empty working folder, so that paths such as "Acme/1.png" are relative to it.
// TearDown runs after a failed assertion too, so the next test starts without figures. `working`
// is declared after `dir` because it needs the path, and is destroyed before it.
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
    testing::saveProfileMaps(testing::stateFor("Acme", "Acme"), out);

    struct Case {
        const char* file;
        double aspect; // width / height of the report frame
    };
    for (const Case& c : {Case{"1.png", 200.0 / 100}, Case{"2.png", 200.0 / 110}, Case{"3.png", 200.0 / 110},
                          Case{"4.png", 200.0 / 110}}) {
        SCOPED_TRACE(c.file);
        const auto head = pngHead(std::filesystem::path("Acme") / c.file);
        // Fatal, because the sizes read below mean nothing if this is no PNG.
        ASSERT_EQ(head[1], 'P');
        ASSERT_EQ(std::string(head.begin() + 12, head.begin() + 16), "IHDR");
        const double width = bigEndian(head, 16);
        const double height = bigEndian(head, 20);
        // The tolerance leaves room for whole pixels: 787 by 433 gives 1.8176 against 200 / 110 =
        // 1.8182.
        EXPECT_NEAR(width / height, c.aspect, 0.01);
        // 200 mm at 100 to 150 dots per inch
        EXPECT_GE(width, 787);
        // 200 mm are 7.874 inches, so the limits are 787.4 and 1181.1 pixels, rounded outwards.
        EXPECT_LE(width, 1182);
        EXPECT_EQ(head[24], 8) << "bit depth";
        EXPECT_EQ(head[25], 6) << "colour type: RGB with alpha";
        const QImage image(QString::fromStdString("Acme/" + std::string(c.file)));
        // The file has an alpha channel, yet the background must be opaque white right into the
        // corners.
        EXPECT_EQ(image.pixel(0, 0), qRgba(255, 255, 255, 255));
        EXPECT_EQ(image.pixel(image.width() - 1, image.height() - 1), qRgba(255, 255, 255, 255));
    }
    // Saving leaves the figures open; only discarding them empties the registry.
    EXPECT_EQ(openFigures().size(), 4u);
}

TEST_F(DrawProfileMaps, HandsOverEachFigureAsItsImageFileShowsIt) {
    std::filesystem::create_directories("Acme");
    testing::writeText("Acme/Acme.csv", testing::profileCsv(300, 5));
    std::map<std::string, QImage> handed;
    std::ostringstream out;
    testing::saveProfileMaps(
        testing::stateFor("Acme", "Acme"), out, [&](const std::string& file, QImage image) {
            // emplace() keeps the first image and returns false for a name already present, which
            // is how a second hand-over shows.
            EXPECT_TRUE(handed.emplace(file, std::move(image)).second) << file << " handed over twice";
        });

    ASSERT_EQ(handed.size(), 4u);
    for (int i = 1; i <= 4; ++i) {
        const std::string file = std::to_string(i) + ".png";
        SCOPED_TRACE(file);
        // Fatal, since at() would throw on a missing name. With four entries in all, finding these
        // four names also rules out others.
        ASSERT_EQ(handed.count(file), 1u);
        const QImage& image = handed.at(file);
        QImage saved(QString::fromStdString("Acme/" + file));
        ASSERT_FALSE(saved.isNull());
        EXPECT_EQ(saved.colorSpace(), QColorSpace(QColorSpace::SRgb));
        saved.setColorSpace(image.colorSpace()); // the pixels alone
        EXPECT_TRUE(saved.convertToFormat(QImage::Format_ARGB32) ==
                    image.convertToFormat(QImage::Format_ARGB32));
    }
}

// The head start only prepares work, and the maps may be worked out on any thread: the images, their sizes
// included, must not change by a byte with either.
TEST_F(DrawProfileMaps, NeitherAHeadStartNorWorkingOutOnAnotherThreadChangesTheImages) {
    // The same seed in each folder gives three identical data files, so the images can differ only
    // by the way they were made.
    for (const char* folder : {"plain", "head-start", "other-thread"}) {
        std::filesystem::create_directories(folder);
        testing::writeText(std::filesystem::path(folder) / "Acme.csv", testing::profileCsv(300, 3));
    }
    std::ostringstream out;
    testing::saveProfileMaps(testing::stateFor("plain", "Acme"), out);
    discardProfileMaps();
    MapsHeadStart headStart;
    testing::saveProfileMaps(testing::stateFor("head-start", "Acme"), out, {}, &headStart);
    discardProfileMaps();

    const SurveyState otherThread = testing::stateFor("other-thread", "Acme");
    ProfileMaps maps;
    // The thread uses `maps` and `out` by reference, so it is joined before either is touched
    // again. An exception in it would end the whole test program.
    std::thread([&] { maps = workOutProfileMaps(otherThread, out); }).join();
    // Holds only because the figures of the previous run were discarded above.
    EXPECT_TRUE(openFigures().empty()) << "working out the maps made figures";
    MapImageFiles files(CustomerFiles::ofRecord(otherThread).value());
    // Drawing is back on the test's own thread, as Qt allows widgets only on the GUI thread.
    drawProfileMaps(std::move(maps), [&](const std::string& file, QImage image) { files.add(file, image); });
    files.finish();

    for (const char* file : {"1.png", "2.png", "3.png", "4.png"}) {
        SCOPED_TRACE(file);
        const std::string plain = readFile(std::filesystem::path("plain") / file);
        // Guards the comparisons below, where empty contents would equal other empty contents.
        ASSERT_FALSE(plain.empty());
        // Compared inside EXPECT_TRUE so that a difference does not print whole binary files.
        EXPECT_TRUE(readFile(std::filesystem::path("head-start") / file) == plain);
        EXPECT_TRUE(readFile(std::filesystem::path("other-thread") / file) == plain);
    }
}

// Keeps the order in which the items were added to the plot, so the lists expected below fix that
// order too. Items of other kinds give a null cast and are skipped.
std::vector<QString> itemTexts(QCustomPlot& plot) {
    std::vector<QString> texts;
    for (int i = 0; i < plot.itemCount(); ++i)
        if (auto* text = qobject_cast<QCPItemText*>(plot.item(i)))
            texts.push_back(text->text());
    return texts;
}

TEST_F(DrawProfileMaps, FiguresCarryTheirTextsAxesAndLine) {
    std::filesystem::create_directories("Acme");
    testing::writeText("Acme/Acme.csv", testing::profileCsv(300, 9));
    std::ostringstream out;
    const SurveyState state = testing::stateFor("Acme", "Acme");
    testing::saveProfileMaps(state, out);
    const std::vector<QWidget*> figures = openFigures();
    ASSERT_EQ(figures.size(), 4u);
    for (QWidget* figure : figures)
        EXPECT_FALSE(figure->isVisible());
    // The registry's order is relied on here: depth, lat-long, then line. Of the fourth figure
    // only the hidden state is checked.
    auto* depth = qobject_cast<QCustomPlot*>(figures[0]);
    auto* latLong = qobject_cast<QCustomPlot*>(figures[1]);
    auto* line = qobject_cast<QCustomPlot*>(figures[2]);
    ASSERT_TRUE(depth && latLong && line);
    EXPECT_EQ(itemTexts(*depth),
              (std::vector<QString>{"Surface-X (m)", "Depth-Z (m)", "Earth Depth Profile"}));
    EXPECT_EQ(itemTexts(*latLong), (std::vector<QString>{"Latitude", "Longitude", "Earth Lat-Long Profile"}));
    EXPECT_EQ(itemTexts(*line),
              (std::vector<QString>{"Depth (m)", "Freq (MHz)", "Depth Vs Frequency Mapping"}));
    EXPECT_TRUE(depth->yAxis->rangeReversed());
    EXPECT_TRUE(latLong->yAxis->rangeReversed());
    EXPECT_FALSE(line->yAxis->rangeReversed());
    EXPECT_DOUBLE_EQ(depth->yAxis->range().lower, 1.0);
    // The 15 depths start at 1 in steps of 300 / 15 = 20, so the last is 1 + 14 * 20 = 281.
    EXPECT_DOUBLE_EQ(depth->yAxis->range().upper, 281.0);

    // The line figure holds the centre-band rows in file order.
    const ProfileData data = readProfileData("Acme/Acme.csv");
    // 4.2 is the middle of 1 to 7.4 and 6.4 / 15 the column spacing. The columns at 3.987 and
    // 4.413 lie half a spacing on either side of it; two columns at 15 depths make the 30 points
    // below.
    const std::vector<Point2> expected = lineSeries(data, 4.2, 6.4 / 15);
    auto* curve = qobject_cast<QCPCurve*>(line->plottable(0));
    ASSERT_NE(curve, nullptr);
    ASSERT_EQ(curve->data()->size(), 30);
    int i = 0;
    // QCPCurve sorts its points by their curve parameter and not by key, so they can keep the
    // file's order even where the keys go back and forth.
    for (auto point = curve->data()->constBegin(); point != curve->data()->constEnd(); ++point, ++i) {
        EXPECT_EQ(point->key, expected[static_cast<std::size_t>(i)].u) << i;
        EXPECT_EQ(point->value, expected[static_cast<std::size_t>(i)].v) << i;
    }

    // Both colour bars: 12 ticks at the levels with the truncated levels as texts.
    for (QCustomPlot* plot : {depth, latLong}) {
        // Row 0, column 1 of the layout grid, directly right of the plot area.
        auto* bar = qobject_cast<QCPColorScale*>(plot->plotLayout()->element(0, 1));
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->dataScaleType(), QCPAxis::stLogarithmic);
        auto ticker = bar->axis()->ticker().dynamicCast<QCPAxisTickerText>();
        ASSERT_TRUE(ticker);
        // The ticks are a map from position to text, so 12 entries also mean 12 different
        // positions.
        EXPECT_EQ(ticker->ticks().size(), 12);
    }
}

TEST_F(DrawProfileMaps, EachFigureWindowIsTitledApartAndNamesTheCustomer) {
    std::filesystem::create_directories("Acme Drilling");
    testing::writeText("Acme Drilling/Acme Drilling.csv", testing::profileCsv(300, 3));
    std::ostringstream out;
    testing::saveProfileMaps(testing::stateFor("Acme Drilling", "Acme Drilling"), out);
    // A set drops repeated titles, so four entries at the end prove that all four differ. The
    // blank in the customer's name checks folder and file names with blanks as well.
    std::set<QString> titles;
    for (QWidget* figure : openFigures()) {
        EXPECT_TRUE(figure->windowTitle().contains(QStringLiteral("Acme Drilling")))
            << figure->windowTitle().toStdString();
        titles.insert(figure->windowTitle());
    }
    EXPECT_EQ(titles.size(), 4u) << "two figure windows share a title";
}

// Every failure of the data comes while the maps are worked out: before any figure or file is made.
TEST_F(DrawProfileMaps, FailuresOfTheDataComeBeforeAnyFigure) {
    const std::string header = "horizontal,vertical,Res,Latitude,Longitude\r\n";
    struct Case {
        const char* name;
        std::string csv; // empty: no data file
        bool listings;
        const char* message;
    };
    // Each set of rows passes the checks of the cases before it: the points on one line all have
    // vertical 1, the next three form a triangle but share Res 5, and the last has distinct values
    // with a zero, which a logarithmic scale cannot show. `listings` tells whether the column
    // listing is printed before the failure; the first two cases stop earlier.
    const Case cases[] = {
        {"missing data file", "", false, "cannot read the profile data file"},
        {"missing column", "horizontal,vertical,Res,Latitude\r\n1,1,5,1\r\n", false,
         "no column \"Longitude\""},
        {"header only", header, true, "at least three distinct points"},
        {"points on one line", header + "1,1,5,1,1\r\n2,1,6,2,1\r\n3,1,7,3,1\r\n", true, "one line"},
        {"one distinct Res", header + "1,1,5,1,1\r\n2,1,5,2,1\r\n1,2,5,1,2\r\n", true, "two distinct values"},
        {"Res of zero", header + "1,1,0,1,1\r\n2,1,5,2,1\r\n1,2,6,1,2\r\n", true, "positive values"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so no data file or image is left over from the one before.
        TempDir folder;
        if (!c.csv.empty())
            testing::writeText(folder.path() / "Acme.csv", c.csv);
        std::ostringstream out;
        try {
            workOutProfileMaps(testing::stateFor(folder.path().string(), "Acme"), out);
            // Reached only if nothing was thrown. It records the failure and goes on, so the
            // checks after the catch still run.
            ADD_FAILURE() << "no failure";
        } catch (const std::exception& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
        EXPECT_TRUE(openFigures().empty());
        // Compares two truth values, so a listing that appears too early fails just like a missing
        // one.
        EXPECT_EQ(out.str().find("Column Res: ") != std::string::npos, c.listings) << out.str();
        for (const char* name : {"1.png", "2.png", "3.png", "4.png"})
            EXPECT_FALSE(std::filesystem::exists(folder.path() / name)) << name;
    }
}

TEST_F(DrawProfileMaps, AnImageThatCannotBeWrittenKeepsTheOnesBefore) {
    // A folder in the place of 2.png makes writing that image fail, whatever the user's
    // permissions.
    std::filesystem::create_directories("Acme/2.png");
    testing::writeText("Acme/Acme.csv", testing::profileCsv(300, 4));
    testing::writeText("Acme/3.png", "from an earlier scan");
    std::ostringstream out;
    EXPECT_THROW(testing::saveProfileMaps(testing::stateFor("Acme", "Acme"), out), std::runtime_error);
    // More than 1000 bytes shows a written image and not just an empty file.
    EXPECT_GT(std::filesystem::file_size("Acme/1.png"), 1000u);
    EXPECT_TRUE(std::filesystem::is_directory("Acme/2.png"));
    // Still the 20 bytes written above: the images after the failed one are not attempted, so an
    // old 3.png stays and 4.png is not made.
    EXPECT_EQ(std::filesystem::file_size("Acme/3.png"), std::string("from an earlier scan").size());
    EXPECT_FALSE(std::filesystem::exists("Acme/4.png"));
    // The failed write does not cost any figure: all four are open although only one image was
    // saved.
    EXPECT_EQ(openFigures().size(), 4u);
}

} // namespace
} // namespace survey
