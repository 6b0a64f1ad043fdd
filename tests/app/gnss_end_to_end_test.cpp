// The site position from the receiver through the real form window: Use GNSS position, then Profile
// Scan, and the position on disk.
#include <gtest/gtest.h>

#include <QTest>

#include <string>

#include "core/number_parsing.h"
#include "end_to_end_fixture.h"
#include "support/gps_fake.h"

namespace survey {
namespace {

/// A receiver at 13.0827 N, 80.2707 E that gpsd serves; it is up before the form reads its settings.
struct Receiver {
    testing::GpsFake gpsd{testing::ReceiverEpochs{}};
};

class GnssEndToEnd : private Receiver, public EndToEnd {
protected:
    GnssEndToEnd()
        : EndToEnd(std::string(settingsText) + "[gnss]\ngpsd=" + gpsd.address() + "\nwait_s=15\n") {}
};

TEST_F(GnssEndToEnd, ReceiverPositionReachesTheDataFileAndTheReportsMapLink) {
    type("customerName", "Acme");
    type("depthRange", "300");

    QTest::mouseClick(button("gnss"), Qt::LeftButton);
    for (int waited = 0; !status().startsWith("GNSS fix: ") && waited < 20000; waited += 50)
        QTest::qWait(50);
    ASSERT_EQ(status(), "GNSS fix: 13.0827, 80.2707 \u00b14 m, 9 satellites, 3-D");
    EXPECT_EQ(field("latitude")->text(), "13.0827");
    EXPECT_EQ(field("longitude")->text(), "80.2707");

    scanClosingFigures([] {}, [] {});

    // The data file's coordinates run from one degree south-west of the site to one degree north-east.
    const std::vector<std::string> lines = split(readFile(customerFolder() / "Acme.csv"), "\r\n");
    ASSERT_GT(lines.size(), 2u);
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        const std::vector<std::string> fields = split(lines[i], ",");
        ASSERT_EQ(fields.size(), 5u) << lines[i];
        const double latitude = parseDecimalReal(fields[3]).value_or(0);
        const double longitude = parseDecimalReal(fields[4]).value_or(0);
        if (i == 1) {
            EXPECT_NEAR(latitude, 13.0827 - 1, 1e-9) << lines[i];
            EXPECT_NEAR(longitude, 80.2707 - 1, 1e-9) << lines[i];
        }
        EXPECT_TRUE(latitude >= 13.0827 - 1 - 1e-9 && latitude <= 13.0827 + 1 + 1e-9) << lines[i];
        EXPECT_TRUE(longitude >= 80.2707 - 1 - 1e-9 && longitude <= 80.2707 + 1 + 1e-9) << lines[i];
    }
    const std::string page3 = reportPage3(customerFolder() / "Acme.pdf");
    EXPECT_NE(page3.find("Latitude: 13.0827"), std::string::npos) << page3;
    const ToolRun report = runTool("pdftotext", {qPath(customerFolder() / "Acme.pdf"), "-"});
    EXPECT_NE(report.out.find("https://maps.example.com/maps/@13.0827,80.2707,20z"), std::string::npos)
        << report.out;
}

} // namespace
} // namespace survey
