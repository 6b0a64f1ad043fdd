// The settings loader on arbitrary file content: it either loads or throws SettingsError, nothing else.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "core/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The lambda runs on the first input only, so the folder is created once per process and its
    // settings.ini is rewritten for each input.
    static const std::filesystem::path folder = [] {
        auto path =
            std::filesystem::temp_directory_path() / ("survey-fuzz-settings-" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    const auto file = folder / "settings.ini";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    // A successful load is not inspected further; an exception other than SettingsError leaves the
    // function and stops the fuzzer.
    try {
        survey::loadSettingsFile(file);
    } catch (const survey::SettingsError&) {
    }
    return 0;
}
