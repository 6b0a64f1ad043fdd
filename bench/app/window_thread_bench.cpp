// How long a Profile Scan keeps the window thread busy. Each scan (depth 300, the embedded simulated unit,
// no waits) runs as the window runs it: a job on its worker thread, with the thread of the event loop doing
// what the job hands it. Prints, per scan, the time that thread spent in the work the scan handed it and the
// longest gap between two ticks of a 1 ms timer on it (the longest time a window could not have painted),
// then the medians and the whole scan's wall time.
// Usage: bench_window_thread [SCANS]
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/action_job.h"
#include "core/clock.h"
#include "core/pause.h"
#include "core/random_ints.h"
#include "core/settings.h"
#include "maps/figure_registry.h"
#include "scan/embedded_unit.h"
#include "scan/scan_sequence.h"
#include "scan/wifi/simulated_wifi.h"
#include "scan/wifi/wifi_backend.h"
#include "support/fake_form.h"
#include "support/temp_dir.h"

namespace {

using Milliseconds = std::chrono::duration<double, std::milli>;

class NoPause final : public survey::Pause {
public:
    void wait(std::chrono::milliseconds) override {}
};

struct ScanFigures {
    double busy = 0;         // ms in the work handed to the window thread
    double longestStall = 0; // ms between two timer ticks, at most
    double wall = 0;         // ms of the whole scan
};

ScanFigures timedScan(int seed) {
    const survey::Settings settings = survey::embeddedDefaultSettings();
    survey::SimulatedWifi wifi;
    NoPause pause;
    survey::SystemRandomInts random(static_cast<std::uint64_t>(seed));
    survey::SystemClock clock;
    std::ostringstream out;
    survey::EmbeddedUnit unit;
    survey::UnitLinkState link;
    survey::SurveyState state;
    survey::testing::FakeForm form;
    form.texts = {{survey::Entry::customerName, "Bench"}, {survey::Entry::depthRange, "300"}};

    ScanFigures figures;
    QElapsedTimer sinceTick;
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    ticks.setInterval(1);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        figures.longestStall = std::max(figures.longestStall, sinceTick.nsecsElapsed() / 1e6);
        sinceTick.restart();
    });
    ticks.start();
    sinceTick.start();
    const auto started = std::chrono::steady_clock::now();
    survey::JobEnd end = survey::runJobToEnd(
        "Profile Scan",
        [&](survey::JobServices& job) {
            survey::ScanServices services{settings, wifi, pause, random, clock, out, false};
            services.unit = survey::unitLinkSetup(settings, unit.address());
            services.unitLink = &link;
            services.onWindowThread = [&](const std::function<void()>& work) {
                job.onWindowThread([&] {
                    const auto from = std::chrono::steady_clock::now();
                    work();
                    figures.busy += Milliseconds(std::chrono::steady_clock::now() - from).count();
                });
            };
            if (!survey::runProfileScan(state, form, services))
                throw std::runtime_error("the form was refused");
            return survey::ActionOutcome{};
        },
        std::cerr);
    figures.wall = Milliseconds(std::chrono::steady_clock::now() - started).count();
    ticks.stop();
    survey::discardProfileMaps();
    if (!std::filesystem::exists("Bench/4.png"))
        end.failure = "the scan wrote no maps";
    if (end.failure) {
        std::fprintf(stderr, "bench_window_thread: %s\n", end.failure->c_str());
        std::exit(1);
    }
    return figures;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int scans = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const survey::testing::TempDir dir;
    const survey::testing::WorkingFolder working(dir.path());
    std::vector<double> busy, stalls, walls;
    for (int i = 0; i < scans; ++i) {
        const ScanFigures figures = timedScan(i + 1);
        std::printf("scan %2d: window thread busy %6.1f ms, longest stall %6.1f ms, scan %6.1f ms\n", i + 1,
                    figures.busy, figures.longestStall, figures.wall);
        busy.push_back(figures.busy);
        stalls.push_back(figures.longestStall);
        walls.push_back(figures.wall);
    }
    std::printf("median of %d: window thread busy %.1f ms, longest stall %.1f ms, scan %.1f ms\n", scans,
                median(busy), median(stalls), median(walls));
    return 0;
}
