#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace survey::testing {

/// The whole content of `file`, or "" when it cannot be read.
inline std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

/// Writes `bytes` to `file`, replacing what was there.
inline void writeFile(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

} // namespace survey::testing
