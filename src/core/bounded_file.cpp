/*
 * Reads a whole file into memory, but only a regular one within a size limit. readBoundedFile
 * opens first and then asks the descriptor for type and size, so the checks and the bytes concern
 * the same file even if the path is replaced meanwhile. Every refusal leaves as a FileReadError
 * carrying a FileFault.
 */
#include "bounded_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace survey {

namespace {

[[noreturn]] void refuse(const std::filesystem::path& file, FileFault fault, const std::string& why) {
    throw FileReadError(fault, file.string() + ": " + why);
}

// Reads errno, so call it straight after the failed call or with errno put back.
[[noreturn]] void refuseWithCause(const std::filesystem::path& file, const char* step) {
    refuse(file, FileFault::SystemError, std::string(step) + ": " + std::strerror(errno));
}

[[noreturn]] void refuseTooLarge(const std::filesystem::path& file, std::uintmax_t limit) {
    refuse(file, FileFault::TooLarge, "larger than " + std::to_string(limit) + " bytes");
}

// Owns the descriptor, so it is closed on a refusal's throw as on a normal return; not copyable,
// as two owners would close it twice.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Says what lies at a path that could not be opened, where that is clearer than the open call's cause.
[[noreturn]] void refuseUnopened(const std::filesystem::path& file) {
    // Saved because lstat below overwrites errno.
    const int openError = errno;
    struct stat entry {};
    // lstat looks at the link itself: for a link to a deleted file open fails with ENOENT while
    // lstat succeeds, which tells DanglingLink from Missing.
    if (::lstat(file.c_str(), &entry) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            refuse(file, FileFault::Missing, "not found");
    } else if (S_ISLNK(entry.st_mode) && openError == ENOENT) {
        refuse(file, FileFault::DanglingLink, "is a link to something that does not exist");
    }
    errno = openError;
    refuseWithCause(file, "cannot be opened");
}

std::string readUpTo(int fd, const std::filesystem::path& file, std::uintmax_t limit) {
    std::string bytes;
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            refuseWithCause(file, "cannot be read");
        if (got == 0)
            return bytes;
        // At most one buffer beyond the limit is held before the refusal, however fast the file
        // grows.
        bytes.append(buffer, static_cast<std::size_t>(got));
        // The file may have grown since it was measured.
        if (bytes.size() > limit)
            refuseTooLarge(file, limit);
    }
}

} // namespace

bool nothingAt(const std::filesystem::path& file) {
    struct stat entry {};
    return ::lstat(file.c_str(), &entry) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

BoundedFile readBoundedFile(const std::filesystem::path& file, std::uintmax_t limit) {
    // Without O_NONBLOCK, opening a FIFO that has no writer would wait here, before fstat could
    // refuse it.
    const Descriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0)
        refuseUnopened(file);
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        refuseWithCause(file, "cannot be examined");
    if (S_ISDIR(info.st_mode))
        refuse(file, FileFault::Folder, "is a folder, not a file");
    if (!S_ISREG(info.st_mode))
        refuse(file, FileFault::NotRegular, "is not a regular file");
    if (static_cast<std::uintmax_t>(info.st_size) > limit)
        refuseTooLarge(file, limit);
    BoundedFile result;
    // Drops the file type bits: a mode of 0100644 leaves 0644.
    result.permissions = static_cast<unsigned>(info.st_mode) & 07777u;
    result.bytes = readUpTo(fd.get(), file, limit);
    return result;
}

} // namespace survey
