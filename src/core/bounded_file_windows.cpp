// Bounded reads on Windows: the file is opened by its wide name, following links, and its type and size
// are taken from the open handle. Windows keeps no permission bits: `permissions` stays 0.
#include "bounded_file.h"

#include <windows.h>

#include "core/utf8_path.h"
#include "core/windows_text.h"

namespace survey {

namespace {

[[noreturn]] void refuse(const std::filesystem::path& file, FileFault fault, const std::string& why) {
    throw FileReadError(fault, utf8FromPath(file) + ": " + why);
}

// Takes the error code as an argument, because later Windows calls may replace what GetLastError
// returns.
[[noreturn]] void refuseWithCause(const std::filesystem::path& file, const char* step, DWORD error) {
    refuse(file, FileFault::SystemError, std::string(step) + ": " + windowsErrorText(error));
}

[[noreturn]] void refuseTooLarge(const std::filesystem::path& file, std::uintmax_t limit) {
    refuse(file, FileFault::TooLarge, "larger than " + std::to_string(limit) + " bytes");
}

// Closes the handle on every way out, thrown refusals included. The empty value is
// INVALID_HANDLE_VALUE, which CreateFileW returns on failure, not null.
class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() {
        if (handle_ != INVALID_HANDLE_VALUE)
            ::CloseHandle(handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

// A name Windows does not accept counts as missing too, since no file can bear it.
bool isMissing(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME;
}

// Says what lies at a path that could not be opened, where that is clearer than the open call's cause.
[[noreturn]] void refuseUnopened(const std::filesystem::path& file, DWORD openError) {
    // Gives the attributes of a link itself, not of its target, so a link to nothing still has
    // attributes here while the open failed as missing.
    const DWORD attributes = ::GetFileAttributesW(file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES && isMissing(::GetLastError()))
        refuse(file, FileFault::Missing, "not found");
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
        isMissing(openError))
        refuse(file, FileFault::DanglingLink, "is a link to something that does not exist");
    // Comes after the link test because a directory link carries both attributes: one whose target
    // is gone is reported as a dangling link, not as a folder.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        refuse(file, FileFault::Folder, "is a folder, not a file");
    refuseWithCause(file, "cannot be opened", openError);
}

} // namespace

bool nothingAt(const std::filesystem::path& file) {
    return ::GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES && isMissing(::GetLastError());
}

BoundedFile readBoundedFile(const std::filesystem::path& file, std::uintmax_t limit) {
    // Other programs may keep the file open for reading or writing meanwhile. Without
    // FILE_FLAG_BACKUP_SEMANTICS a folder cannot be opened this way, so folders are normally named
    // in refuseUnopened.
    const Handle handle(::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (handle.get() == INVALID_HANDLE_VALUE)
        refuseUnopened(file, ::GetLastError());
    // Pipes and character devices such as NUL or the console can be opened by name, and are turned
    // away before anything is read from them.
    if (::GetFileType(handle.get()) != FILE_TYPE_DISK)
        refuse(file, FileFault::NotRegular, "is not a regular file");
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle.get(), &info))
        refuseWithCause(file, "cannot be examined", ::GetLastError());
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        refuse(file, FileFault::Folder, "is a folder, not a file");
    // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    // High 1 and low 5 give 4294967301.
    const std::uintmax_t size = (std::uintmax_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    if (size > limit)
        refuseTooLarge(file, limit);
    BoundedFile result;
    char buffer[16384];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(handle.get(), buffer, sizeof buffer, &got, nullptr))
            refuseWithCause(file, "cannot be read", ::GetLastError());
        // A successful read of zero bytes marks the end of the file; an empty file returns here on
        // the first pass with no bytes.
        if (got == 0)
            return result;
        result.bytes.append(buffer, got);
        // The file may have grown since it was measured.
        if (result.bytes.size() > limit)
            refuseTooLarge(file, limit);
    }
}

} // namespace survey
