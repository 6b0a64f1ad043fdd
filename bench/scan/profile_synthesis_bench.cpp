#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>

#include "core/random_ints.h"
#include "scan/profile_file.h"
#include "scan/profile_synthesis.h"
#include "survey/survey_state.h"

namespace {

namespace fs = std::filesystem;

/// A temporary folder for the data file, removed with its content at the end.
class BenchFolder {
public:
    BenchFolder() {
        std::string pattern = (fs::temp_directory_path() / "survey-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot create a temporary folder");
        root_ = pattern;
    }
    ~BenchFolder() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;
    const fs::path& root() const { return root_; }

private:
    fs::path root_;
};

/// The synthesis of a depth-300 profile at the default site: 225 rows into a freshly opened data file.
/// Opening the file and writing its header belong to the scan's earlier step and are not timed.
void BM_SynthesiseProfileDepth300(benchmark::State& run) {
    BenchFolder folder;
    const fs::path file = folder.root() / "Acme.csv";
    survey::ProfileGrid grid = survey::profileGrid(survey::SurveyState{});
    grid.depthRange = 300;
    grid.sources = {300 * (52 / 100.0), 300 * (75 / 100.0), 300 * (94 / 100.0)};
    survey::SystemRandomInts random(7);
    std::ostringstream console;
    for (auto _ : run) {
        run.PauseTiming();
        survey::CsvRowWriter profileRows = survey::openProfileFile(file);
        console.str("");
        run.ResumeTiming();
        survey::synthesiseProfile(grid, survey::ValueRange{}, profileRows, random, console);
    }
    run.counters["rows"] = 225;
    run.SetItemsProcessed(run.iterations() * 225);
}
BENCHMARK(BM_SynthesiseProfileDepth300)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
