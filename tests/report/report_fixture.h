#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QString>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/clock.h"
#include "core/settings.h"
#include "report/survey_report.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"
#include "survey/survey_state.h"

namespace survey::testing {

/// A clock that always answers the same moment.
class FixedClock final : public Clock {
public:
    explicit FixedClock(LocalTime time) : time_(time) {}
    LocalTime now() const override { return time_; }

private:
    LocalTime time_;
};

/// 7 June 2026, 09:05:03.5, two hours ahead of UTC.
inline LocalTime juneMorning() {
    LocalTime time;
    time.calendar.tm_year = 2026 - 1900;
    time.calendar.tm_mon = 5;
    time.calendar.tm_mday = 7;
    time.calendar.tm_hour = 9;
    time.calendar.tm_min = 5;
    time.calendar.tm_sec = 3;
    time.microsecond = 500000;
    time.utcOffsetMinutes = 120;
    return time;
}

/// Each figure is one opaque colour, so a rendered page shows where it landed.
inline QColor figureColour(int figure) {
    switch (figure) {
    case 1:
        return {0, 160, 0};
    case 2:
        return {0, 0, 220};
    case 3:
        return {200, 0, 200};
    default:
        return {220, 0, 0};
    }
}

/// Saves an opaque RGBA PNG of one colour, the kind the maps step writes.
inline void writeFigure(const std::filesystem::path& file, QColor colour, int width = 400, int height = 220) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "PNG")) << file;
}

/// A customer folder with the four figures in a fresh working folder, a survey record that names it,
/// and both link settings.
class ReportFixture : public ::testing::Test {
protected:
    ReportFixture() : working_(dir_.path()), clock_(juneMorning()) {
        state_.customer = "Acme Farms";
        state_.customerFolder = state_.customer;
        state_.surveyor = "Field Team 2";
        state_.sourceDepths.first = 300 * 0.57;
        state_.sourceDepths.second = 300 * 0.75;
        state_.sourceDepths.third = 120;
        settings_.mapBase = "https://maps.example.test";
        settings_.makerUrl = "https://maker.example.test/survey";
        std::filesystem::create_directories(folder());
        writeFigures();
    }

    /// 1.png has an odd width, so its RGB rows do not fill whole 32-bit words.
    void writeFigures() {
        for (int figure = 1; figure <= 4; ++figure)
            writeFigure(folder() / (std::to_string(figure) + ".png"), figureColour(figure),
                        figure == 1 ? 401 : 400, figure == 1 ? 201 : 220);
    }

    std::filesystem::path folder() const { return dir_.path() / *state_.customerFolder; }
    std::filesystem::path reportFile() const { return folder() / (*state_.customer + ".pdf"); }

    void writeReport() { writeSurveyReport(state_, settings_, clock_, out_); }

    /// Writes the report of `customer` (in a folder of that name, with its figures), surveyed by `surveyor`
    /// at `location`.
    void writeReportFor(const std::string& customer, const std::string& surveyor,
                        const std::string& location) {
        state_.customer = customer;
        state_.customerFolder = customer;
        state_.surveyor = surveyor;
        state_.locationName = location;
        std::filesystem::create_directories(folder());
        writeFigures();
        writeReport();
    }

    TempDir dir_;
    WorkingFolder working_;
    SurveyState state_;
    Settings settings_;
    FixedClock clock_;
    std::ostringstream out_;
};

} // namespace survey::testing
