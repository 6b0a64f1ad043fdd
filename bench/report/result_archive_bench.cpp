/*
 * Measures how long survey::zipCustomerFolder takes on a customer folder of 562 KiB. ScanFolder
 * builds it under a temporary root and makes that root the process's current directory, so the
 * relative names Acme and Acme.zip resolve inside it. It must therefore outlive both the timed
 * loop and the size lookup that follows.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

#include "report/result_archive.h"

namespace {

namespace fs = std::filesystem;

void writeRandomFile(const fs::path& file, std::size_t size, std::mt19937& random) {
    std::string bytes(size, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random());
    std::ofstream(file, std::ios::binary) << bytes;
}

/// A working folder holding a customer folder the size a depth-300 scan leaves: the data file, four map
/// images and the report.
class ScanFolder {
public:
    ScanFolder() : previous_(fs::current_path()) {
        std::string pattern = (fs::temp_directory_path() / "survey-bench-XXXXXX").string();
        // mkdtemp replaces the X's inside pattern, which then holds the real folder name.
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot create a temporary folder");
        root_ = pattern;
        fs::current_path(root_);
        fs::create_directory("Acme");
        // The fixed seed gives the same bytes on every run, and random bytes leave a compressor
        // next to nothing to gain.
        std::mt19937 random(300);
        writeRandomFile("Acme/Acme.csv", 12 * 1024, random);
        for (const char* image : {"Acme/1.png", "Acme/2.png", "Acme/3.png", "Acme/4.png"})
            writeRandomFile(image, 100 * 1024, random);
        writeRandomFile("Acme/Acme.pdf", 150 * 1024, random);
    }
    ~ScanFolder() {
        // Step out of the folder before deleting it; the error_code overload reports a failed
        // removal without throwing from the destructor.
        fs::current_path(previous_);
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    ScanFolder(const ScanFolder&) = delete;
    ScanFolder& operator=(const ScanFolder&) = delete;

private:
    fs::path previous_;
    fs::path root_;
};

void zipDepth300CustomerFolder(benchmark::State& state) {
    ScanFolder folder;
    for (auto _ : state)
        survey::zipCustomerFolder("Acme");
    // Throughput counts bytes of the finished archive, not of the input.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(fs::file_size("Acme.zip")));
}
BENCHMARK(zipDepth300CustomerFolder)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
