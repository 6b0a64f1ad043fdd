// The maps of a depth-300 profile worked out, drawn and saved as four PNG files, all from one thread (the
// files are encoded and written on worker threads: the CPU time is the whole process's).
// renderFourFigures draws the four figures of such a profile into images and nothing else: most of what a
// scan does on the GUI thread, one figure after the other (renderFourFiguresFiveTimes: the same,
// as one short measurement).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>

#include <filesystem>
#include <sstream>

#include "geometry/profile_fixture.h"
#include "maps/figure_image.h"
#include "maps/figure_registry.h"
#include "maps/profile_maps.h"
#include "maps/saved_maps_fixture.h"
#include "maps/survey_state_fixture.h"
#include "support/temp_dir.h"

namespace {

void drawProfileMapsDepth300(benchmark::State& run) {
    survey::testing::TempDir dir;
    const std::filesystem::path folder = dir.path() / "Bench";
    std::filesystem::create_directories(folder);
    survey::testing::writeText(folder / "Bench.csv", survey::testing::profileCsv(300, 11));
    const survey::SurveyState state = survey::testing::stateFor(folder.string(), "Bench");
    for (auto _ : run) {
        std::ostringstream out;
        survey::testing::saveProfileMaps(state, out);
        run.PauseTiming();
        survey::discardProfileMaps();
        run.ResumeTiming();
    }
}
BENCHMARK(drawProfileMapsDepth300)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

void renderFourFigures(benchmark::State& run) {
    survey::testing::TempDir dir;
    const std::filesystem::path folder = dir.path() / "Bench";
    std::filesystem::create_directories(folder);
    survey::testing::writeText(folder / "Bench.csv", survey::testing::profileCsv(300, 11));
    std::ostringstream out;
    survey::testing::saveProfileMaps(survey::testing::stateFor(folder.string(), "Bench"), out);
    const std::vector<QWidget*> figures = survey::openFigures();
    if (figures.size() != 4)
        run.SkipWithError("the maps step left no four figures");
    for (auto _ : run)
        for (QWidget* figure : figures)
            benchmark::DoNotOptimize(survey::renderFigure(*figure, figure->size()));
    survey::discardProfileMaps();
}
BENCHMARK(renderFourFigures)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

// The same drawing, five times and once only: whole_scan.sh --floor runs it between scans, so that a scan
// and its floor are measured at the same moment of a machine whose speed drifts.
void renderFourFiguresFiveTimes(benchmark::State& run) {
    renderFourFigures(run);
}
BENCHMARK(renderFourFiguresFiveTimes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
