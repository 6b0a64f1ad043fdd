// Time to compose and write the three-page survey report from four map-sized figures.
#include <benchmark/benchmark.h>

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPolygonF>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/settings.h"
#include "report/survey_report.h"
#include "survey/survey_state.h"

namespace {

namespace fs = std::filesystem;

/// A spring-like ramp from magenta to yellow over eleven bands.
QColor bandColour(int band) {
    return QColor::fromRgbF(1.0f, static_cast<float>(band) / 10.0f, 1.0f - static_cast<float>(band) / 10.0f);
}

/// A figure like the maps step saves: a framed plot of filled bands with contour-like edges, a profile
/// curve, tick labels and a colour bar, on opaque white, stored as RGBA.
QImage plotFigure(int seed) {
    const int width = 1000;
    const int height = 550;
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::white);
    const QRect plot(80, 40, 760, 440);
    for (int y = plot.top(); y <= plot.bottom(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = plot.left(); x <= plot.right(); ++x) {
            const double u = (x - plot.left()) / double(plot.width());
            const double v = (y - plot.top()) / double(plot.height());
            const double value = 0.5 + 0.25 * std::sin(6 * u + seed) * std::cos(4 * v) +
                                 0.2 * std::exp(-40 * (v - 0.6) * (v - 0.6));
            row[x] = bandColour(std::clamp(static_cast<int>(value * 11), 0, 10)).rgba();
        }
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(plot);
    QPolygonF curve;
    for (int i = 0; i <= 200; ++i)
        curve << QPointF(plot.left() + plot.width() * i / 200.0,
                         plot.center().y() + 120 * std::sin(i / 15.0 + seed));
    painter.setPen(QPen(Qt::darkBlue, 2));
    painter.drawPolyline(curve);
    painter.setPen(Qt::black);
    painter.setFont(QFont("Liberation Sans", 10));
    for (int tick = 0; tick <= 10; ++tick) {
        const int x = plot.left() + plot.width() * tick / 10;
        painter.drawLine(x, plot.bottom(), x, plot.bottom() + 5);
        painter.drawText(x - 15, plot.bottom() + 20, QString::number(tick * 0.74, 'f', 2));
    }
    for (int band = 0; band < 11; ++band) {
        const QRect block(880, plot.bottom() - (band + 1) * 40, 30, 40);
        painter.fillRect(block, bandColour(band));
        painter.drawText(block.right() + 6, block.bottom(), QString::number(200 + band * 80));
    }
    painter.end();
    return image;
}

class FixedClock final : public survey::Clock {
public:
    survey::LocalTime now() const override {
        survey::LocalTime time;
        time.calendar.tm_year = 126;
        time.calendar.tm_mday = 7;
        return time;
    }
};

/// A working folder with a customer folder holding the four figures; removed at the end.
class ReportFolder {
public:
    ReportFolder() : previous_(fs::current_path()) {
        std::string pattern = (fs::temp_directory_path() / "survey-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot create a temporary folder");
        root_ = pattern;
        fs::current_path(root_);
        fs::create_directory("Bench Customer");
        for (int figure = 1; figure <= 4; ++figure)
            if (!plotFigure(figure).save(QString("Bench Customer/%1.png").arg(figure), "PNG"))
                throw std::runtime_error("cannot save a figure");
    }
    ~ReportFolder() {
        fs::current_path(previous_);
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    ReportFolder(const ReportFolder&) = delete;
    ReportFolder& operator=(const ReportFolder&) = delete;

private:
    fs::path previous_;
    fs::path root_;
};

/// The survey record and settings of the benchmark's report.
struct ReportInput {
    ReportInput() {
        survey.customer = "Bench Customer";
        survey.customerFolder = survey.customer;
        survey.surveyor = "Field Team 2";
        survey.sourceDepths.first = 300 * (57 / 100.0);
        survey.sourceDepths.second = 300 * (75 / 100.0);
        survey.sourceDepths.third = 300 * (93 / 100.0);
        settings.mapBase = "https://maps.example.test";
        settings.makerUrl = "https://maker.example.test";
    }
    survey::SurveyState survey;
    survey::Settings settings;
    FixedClock clock;
};

void countBytes(benchmark::State& state) {
    state.counters["report_bytes"] = static_cast<double>(fs::file_size("Bench Customer/Bench Customer.pdf"));
    std::uintmax_t figureBytes = 0;
    for (int figure = 1; figure <= 4; ++figure)
        figureBytes += fs::file_size("Bench Customer/" + std::to_string(figure) + ".png");
    state.counters["figure_bytes"] = static_cast<double>(figureBytes);
}

/// The report on its own, reading the four figure files.
void BM_writeSurveyReport(benchmark::State& state) {
    ReportFolder folder;
    const ReportInput input;
    for (auto _ : state) {
        std::ostringstream out;
        survey::writeSurveyReport(input.survey, input.settings, input.clock, out);
        benchmark::DoNotOptimize(out);
    }
    countBytes(state);
}
BENCHMARK(BM_writeSurveyReport)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

/// The report as a scan writes it: the four figures handed over in memory as they are drawn, compressed on
/// a worker thread, the files only checked.
void BM_writeSurveyReportFromFiguresInMemory(benchmark::State& state) {
    ReportFolder folder;
    const ReportInput input;
    std::vector<QImage> figures;
    for (int figure = 1; figure <= 4; ++figure)
        figures.push_back(plotFigure(figure));
    for (auto _ : state) {
        survey::ReportFigures handed;
        for (int figure = 1; figure <= 4; ++figure)
            handed.add(std::to_string(figure) + ".png", figures[static_cast<std::size_t>(figure - 1)]);
        std::ostringstream out;
        survey::writeSurveyReport(input.survey, input.settings, input.clock, out, &handed);
        benchmark::DoNotOptimize(out);
    }
    countBytes(state);
}
BENCHMARK(BM_writeSurveyReportFromFiguresInMemory)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // the figures carry tick labels, which need the font database
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
