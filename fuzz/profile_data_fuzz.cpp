// The profile data reader on arbitrary file content: it reads five equal-length series or throws
// std::runtime_error, nothing else.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

#include "geometry/profile_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The process id keeps fuzzers running side by side from overwriting each other's file; the
    // path is built once and reused for each input.
    static const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("survey-fuzz-profile-" + std::to_string(getpid()) + ".csv");
    {
        // The inner block closes the stream, so the data is flushed before the reader opens the
        // file.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    // Only std::runtime_error and its subclasses are accepted as a rejection; any other exception
    // escapes and ends the run as a finding.
    try {
        const survey::ProfileData profile = survey::readProfileData(file);
        const std::size_t rows = profile.Res.size();
        if (profile.horizontal.size() != rows || profile.vertical.size() != rows ||
            profile.Latitude.size() != rows || profile.Longitude.size() != rows)
            std::abort();
    } catch (const std::runtime_error&) {
    }
    return 0;
}
