// Compressing a scan's own figures at each libdeflate level with each PNG row filter: as the PNG files
// hold them (red, green, blue and alpha) and as the report's image streams hold them (red, green, blue).
// Give it the figure files of a few scans (bench/image_compression.sh makes them for seeds 1 to 5); each
// case compresses all of them once per iteration, on one thread, and reports the bytes they come to.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>

#include <cstdio>
#include <string>
#include <vector>

#include "core/deflate.h"

namespace {

std::vector<QImage> figures;

void compressFigures(benchmark::State& run, survey::Samples samples, survey::Compression compression) {
    double bytes = 0;
    for (auto _ : run) {
        bytes = 0;
        for (const QImage& image : figures)
            bytes += static_cast<double>(survey::compressedImageRows({image.constBits(), image.bytesPerLine(),
                                                                      image.width(), image.height()},
                                                                     samples, compression)
                                             .size());
    }
    run.counters["kilobytes"] = bytes / 1000;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        QImage image(QString::fromLocal8Bit(argv[i]));
        if (image.isNull()) {
            std::fprintf(stderr, "bench_compression: cannot read %s\n", argv[i]);
            return 2;
        }
        figures.push_back(image.convertToFormat(QImage::Format_ARGB32));
    }
    if (figures.empty()) {
        std::fprintf(stderr, "usage: bench_compression [benchmark options] FIGURE.png...\n");
        return 2;
    }
    const std::pair<const char*, survey::RowFilter> filters[] = {
        {"none", survey::RowFilter::none}, {"sub", survey::RowFilter::sub}, {"up", survey::RowFilter::up}};
    const std::pair<const char*, survey::Samples> kinds[] = {{"file", survey::Samples::rgba},
                                                             {"report", survey::Samples::rgb}};
    for (const auto& [kind, samples] : kinds)
        for (const int level : {1, 2, 3, 4, 6, 9})
            for (const auto& [filterName, filter] : filters) {
                const std::string name =
                    std::string(kind) + "/level" + std::to_string(level) + "/" + filterName;
                benchmark::RegisterBenchmark(name.c_str(), [samples = samples, level,
                                                            filter = filter](benchmark::State& run) {
                    compressFigures(run, samples, {level, filter});
                })->Unit(benchmark::kMillisecond);
            }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
