#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "core/errors.h"

namespace survey {

/// Why a file could not be read by readBoundedFile.
enum class FileFault { Missing, Folder, DanglingLink, NotRegular, TooLarge, SystemError };

/// A file that cannot be read as a small regular file; the text names the path and the cause.
class FileReadError : public EnvironmentError {
public:
    FileReadError(FileFault fault, const std::string& text) : EnvironmentError(text), fault_(fault) {}
    FileFault fault() const { return fault_; }

private:
    FileFault fault_;
};

/// The bytes of a small regular file and its permission bits (as in st_mode & 07777).
struct BoundedFile {
    std::string bytes;
    unsigned permissions = 0;
};

/// True when nothing at all is at `file`: no file, no folder, not even a link.
bool nothingAt(const std::filesystem::path& file);

/// Reads `file`, following a link, when it is a regular file of at most `limit` bytes. Opening never
/// waits (a FIFO or a device cannot hold the caller), and the type and size are taken from the opened file.
/// Throws FileReadError for a missing file, a folder, a link to nothing, anything else that is not a regular
/// file, a file larger than `limit`, and any failing system call (with its cause).
BoundedFile readBoundedFile(const std::filesystem::path& file, std::uintmax_t limit);

} // namespace survey
