// The file-system module on Windows: wide-character calls throughout, CREATE_NEW temporaries that are
// moved over the final name with MoveFileExW, reparse points (symbolic links, junctions) refused where a
// real folder or file is needed, and LockFileEx for the per-customer lock.
#include "file_system.h"

#include <windows.h>

#include <aclapi.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <utility>

#include "core/utf8_path.h"
#include "core/windows_text.h"

namespace survey {

namespace {

// The caller hands over the error code as a value, so it must read GetLastError before any cleanup
// call, since CloseHandle or DeleteFileW could overwrite it.
[[noreturn]] void fail(const std::string& what, DWORD error) {
    throw std::runtime_error(what + ": " + windowsErrorText(error));
}

// The flag covers each kind of reparse point, not just symbolic links and junctions, so a file
// that carries any other reparse tag is treated as a link too.
bool isReparsePoint(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// A bare name such as "report.zip" has an empty parent path, which GetFileAttributesW would
// reject; "." stands for the current folder instead.
std::filesystem::path folderOf(const std::filesystem::path& file) {
    const std::filesystem::path parent = file.parent_path();
    return parent.empty() ? std::filesystem::path(L".") : parent;
}

/// Refuses a folder that is a link: files are never written through one.
void requireRealFolder(const std::filesystem::path& folder, const std::string& what) {
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        fail(what + " (folder " + utf8FromPath(folder) + ")", ::GetLastError());
    if (isReparsePoint(attributes))
        throw std::runtime_error(what + ": the folder " + utf8FromPath(folder) + " is a link");
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        throw std::runtime_error(what + ": " + utf8FromPath(folder) + " is not a folder");
}

/// Calls `visit` for each entry directly inside the real folder `folder` ("." and ".." included).
template <typename Visit>
void forEachEntry(const std::filesystem::path& folder, const std::string& what, Visit visit) {
    requireRealFolder(folder, what);
    WIN32_FIND_DATAW entry{};
    const std::filesystem::path pattern = folder / L"*";
    const HANDLE search =
        ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        fail(what, ::GetLastError());
    // Closes the search on each way out, including when `visit` throws. It is built after the
    // INVALID_HANDLE_VALUE check because that value is not null and would otherwise be passed to
    // FindClose.
    const std::unique_ptr<void, BOOL (*)(HANDLE)> closer(search, ::FindClose);
    do
        visit(entry);
    while (::FindNextFileW(search, &entry));
    // FindNextFileW returns false both at the end and on failure, so the error code decides.
    // Nothing may run between the loop condition and this test, or the code could be overwritten.
    if (::GetLastError() != ERROR_NO_MORE_FILES)
        fail(what, ::GetLastError());
}

// Asks twice: the first call has no buffer and fails, but stores the needed size; the second fills
// a buffer of that size. Returns null on failure. The structure in the buffer points to a SID
// inside the same buffer, so the buffer must outlive any use of that SID.
std::unique_ptr<char[]> tokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS kind) {
    DWORD size = 0;
    ::GetTokenInformation(token, kind, nullptr, 0, &size);
    auto buffer = std::make_unique<char[]>(size);
    if (!::GetTokenInformation(token, kind, buffer.get(), size, &size))
        return nullptr;
    return buffer;
}

/// True when `sid` is the current user or the owner the user's new files get (Administrators for an
/// elevated administrator).
bool isCurrentUser(PSID sid) {
    HANDLE token = nullptr;
    // An unreadable token counts as "not the current user", so ensureOwnFolder then refuses the
    // folder rather than accepting it unchecked.
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    const auto user = tokenInformation(token, TokenUser);
    const auto owner = tokenInformation(token, TokenOwner);
    ::CloseHandle(token);
    return (user && ::EqualSid(sid, reinterpret_cast<TOKEN_USER*>(user.get())->User.Sid)) ||
           (owner && ::EqualSid(sid, reinterpret_cast<TOKEN_OWNER*>(owner.get())->Owner));
}

} // namespace

// `file` and `open` are separate states. `open` means a temporary is still on disk and must be
// moved or deleted; `file` is the handle to it. In commit the handle is already closed while
// `open` is still true, which lets discard delete the temporary if the move fails.
struct AtomicFile::Handle {
    std::filesystem::path finalPath;
    std::filesystem::path temporaryPath;
    HANDLE file = INVALID_HANDLE_VALUE;
    bool open = false;

    void close() {
        if (file != INVALID_HANDLE_VALUE)
            ::CloseHandle(file);
        file = INVALID_HANDLE_VALUE;
    }
    ~Handle() { close(); }
};

// Prepares the write without touching the final name: checks the folder and whatever stands at the
// final name, then creates the temporary. If it throws, ~AtomicFile does not run, so `open` is set
// last, once there is a file to clean up.
AtomicFile::AtomicFile(const std::filesystem::path& file, std::string description)
    : handle_(std::make_unique<Handle>()), description_(std::move(description)) {
    const std::string what = "cannot write " + description_;
    Handle& h = *handle_;
    const std::filesystem::path folder = folderOf(file);
    requireRealFolder(folder, what);
    h.finalPath = file;

    // INVALID_FILE_ATTRIBUTES is not treated as an error here, since a final name that does not
    // exist yet is the normal case for a new file.
    const DWORD existing = ::GetFileAttributesW(file.c_str());
    if (existing != INVALID_FILE_ATTRIBUTES) {
        if ((existing & FILE_ATTRIBUTE_DIRECTORY) != 0 && !isReparsePoint(existing))
            throw std::runtime_error(what + ": a folder of that name exists");
        // The move would replace a file the user has protected: honour the protection.
        if ((existing & FILE_ATTRIBUTE_READONLY) != 0 && !isReparsePoint(existing))
            fail(what, ERROR_ACCESS_DENIED);
    }

    const std::string finalName = utf8FromPath(file.filename());
    for (int attempt = 0; attempt < 100 && h.file == INVALID_HANDLE_VALUE; ++attempt) {
        // The temporary lies in the same folder as the final file, so commit can rename it within
        // one volume; MoveFileExW is called without MOVEFILE_COPY_ALLOWED and would fail across
        // volumes.
        h.temporaryPath = folder / pathFromUtf8(temporaryNameFor(finalName));
        // CREATE_NEW fails if the name is taken, so an existing file is never opened or truncated;
        // the loop then asks for another name, up to 100 times. Any other error ends the attempt
        // at once. Share mode 0 keeps others from opening the temporary while it is being written.
        h.file = ::CreateFileW(h.temporaryPath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h.file == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS)
            fail(what, ::GetLastError());
    }
    if (h.file == INVALID_HANDLE_VALUE)
        fail(what, ERROR_FILE_EXISTS);
    h.open = true;
}

AtomicFile::~AtomicFile() {
    discard();
}

AtomicFile::AtomicFile(AtomicFile&& other) noexcept = default;

// A defaulted assignment would destroy the old Handle, which closes its file but leaves the
// temporary on disk; discard deletes it first. The moved-from object is left with a null handle_,
// which isOpen reports as closed.
AtomicFile& AtomicFile::operator=(AtomicFile&& other) noexcept {
    if (this != &other) {
        discard();
        handle_ = std::move(other.handle_);
        description_ = std::move(other.description_);
    }
    return *this;
}

// Writes at the current file position, or throws. After a failed write the temporary is gone and
// the object is closed, so a later write or commit throws std::logic_error.
void AtomicFile::write(std::string_view bytes) {
    if (!isOpen())
        throw std::logic_error("cannot write " + description_ + ": it is already closed");
    while (!bytes.empty()) {
        // WriteFile takes a 32-bit length, so a larger block goes out in pieces of at most 1 GiB:
        // 2.5 GiB takes at least three calls. The loop advances by `written`, not `chunk`, so a
        // short write is continued where it stopped.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        // A successful call that wrote nothing counts as a failure, because the loop would
        // otherwise never end. Such a call may leave no error code, hence the ERROR_WRITE_FAULT
        // substitute below.
        if (!::WriteFile(handle_->file, bytes.data(), chunk, &written, nullptr) || written == 0) {
            const DWORD error = ::GetLastError();
            discard();
            fail("cannot write " + description_, error ? error : ERROR_WRITE_FAULT);
        }
        bytes.remove_prefix(written);
    }
}

// Windows files carry no POSIX permission bits; their access follows the folder's inherited rights.
void AtomicFile::limitAccess(std::uint32_t) {
    if (!isOpen())
        throw std::logic_error("cannot write " + description_ + ": it is already closed");
}

std::uint64_t AtomicFile::position() {
    if (!isOpen())
        throw std::logic_error("cannot write " + description_ + ": it is already closed");
    LARGE_INTEGER at{};
    // Moving by zero from the current place changes nothing and returns the offset. Unlike in
    // seek, a failure here leaves the temporary in place and the object open.
    if (!::SetFilePointerEx(handle_->file, LARGE_INTEGER{}, &at, FILE_CURRENT))
        fail("cannot write " + description_, ::GetLastError());
    return static_cast<std::uint64_t>(at.QuadPart);
}

void AtomicFile::seek(std::uint64_t offset) {
    if (!isOpen())
        throw std::logic_error("cannot write " + description_ + ": it is already closed");
    LARGE_INTEGER to{};
    // An offset of 2^63 or more turns negative here; SetFilePointerEx refuses it, and the
    // temporary is then discarded.
    to.QuadPart = static_cast<LONGLONG>(offset);
    if (!::SetFilePointerEx(handle_->file, to, nullptr, FILE_BEGIN)) {
        const DWORD error = ::GetLastError();
        discard();
        fail("cannot write " + description_, error);
    }
}

// The order matters: flush, so the content reaches the disk before the name does; close, because
// the file was opened without sharing and could not be renamed while held; then move. The first
// error is kept and reported after discard. Success clears `open`, so the destructor deletes
// nothing.
void AtomicFile::commit() {
    if (!isOpen())
        throw std::logic_error("cannot write " + description_ + ": it is already closed");
    Handle& h = *handle_;
    DWORD error = ERROR_SUCCESS;
    if (!::FlushFileBuffers(h.file))
        error = ::GetLastError();
    h.close();
    // Replaces a link standing at the final name instead of writing through it.
    if (error == ERROR_SUCCESS && ::MoveFileExW(h.temporaryPath.c_str(), h.finalPath.c_str(),
                                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        h.open = false;
        return;
    }
    if (error == ERROR_SUCCESS)
        error = ::GetLastError();
    discard();
    fail("cannot write " + description_, error);
}

// Does nothing after a commit, an earlier discard or a move, so the destructor may call it in any
// state. The handle is closed first because the unshared file cannot be deleted while it is open.
// A failed deletion is ignored.
void AtomicFile::discard() noexcept {
    if (!isOpen())
        return;
    Handle& h = *handle_;
    h.close();
    ::DeleteFileW(h.temporaryPath.c_str());
    h.open = false;
}

bool AtomicFile::isOpen() const {
    return handle_ && handle_->open;
}

// Creates at most the last folder of the path. A missing parent gives ERROR_PATH_NOT_FOUND, not
// ERROR_FILE_NOT_FOUND, and is reported as an error.
void ensureOwnFolder(const std::filesystem::path& folder, const std::string& description) {
    DWORD attributes = ::GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_NOT_FOUND)
            fail("cannot use " + description, error);
        // ERROR_ALREADY_EXISTS means something appeared at the path since the first query. The
        // attributes are read again below, so whatever it is passes through the same link, folder
        // and owner checks.
        if (!::CreateDirectoryW(folder.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
            fail("cannot create " + description, ::GetLastError());
        attributes = ::GetFileAttributesW(folder.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            fail("cannot use " + description, ::GetLastError());
    }
    if (isReparsePoint(attributes))
        throw std::runtime_error("cannot use " + description +
                                 ": it is a link (symbolic link or junction), not a real folder");
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        throw std::runtime_error("cannot use " + description + ": it is not a folder");
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD result = ::GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION,
                                                 &owner, nullptr, nullptr, nullptr, &descriptor);
    if (result != ERROR_SUCCESS)
        fail("cannot use " + description, result);
    // `owner` points into `descriptor`, so the comparison has to come before LocalFree.
    const bool own = owner != nullptr && isCurrentUser(owner);
    ::LocalFree(descriptor);
    if (!own)
        throw std::runtime_error("cannot use " + description + ": it belongs to another user");
}

// Returns an empty optional only when someone else holds the lock; any other trouble throws. The
// lock file is created if missing and nothing here deletes it. Sharing is fully allowed so that
// rivals can open the file too and are turned away by LockFileEx, not by CreateFileW.
std::optional<ExclusiveLock> ExclusiveLock::tryTake(const std::filesystem::path& lockFile) {
    const std::string what = "cannot use the lock file " + utf8FromPath(lockFile);
    const HANDLE file =
        ::CreateFileW(lockFile.c_str(), GENERIC_READ | GENERIC_WRITE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        fail(what, ::GetLastError());
    // Takes ownership of the handle right after opening, so each later throw or early return
    // closes it.
    ExclusiveLock lock(reinterpret_cast<std::intptr_t>(file));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file, &info))
        fail(what, ::GetLastError());
    if (::GetFileType(file) != FILE_TYPE_DISK || isReparsePoint(info.dwFileAttributes) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        throw std::runtime_error(what + ": it is not a regular file");
    // Zero offsets with both length halves at MAXDWORD cover the file from its first byte to far
    // past its end, so the lock also works on an empty file.
    OVERLAPPED whole{};
    if (!::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                      &whole)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING)
            return std::nullopt;
        fail(what, error);
    }
    return lock;
}

// Closing the handle is what releases the lock. The value -1 marks an object whose handle was
// moved away, as happens when tryTake returns its lock.
ExclusiveLock::~ExclusiveLock() {
    if (handle_ != -1)
        ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

ExclusiveLock::ExclusiveLock(ExclusiveLock&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

ExclusiveLock& ExclusiveLock::operator=(ExclusiveLock&& other) noexcept {
    if (this != &other) {
        if (handle_ != -1)
            ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
        handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
}

// Folders and links are skipped, even under a matching name. A temporary still held by an
// AtomicFile is unshared, so deleting it fails and the clean-up throws; a file that vanished in
// the meantime is ignored.
void removeStaleTemporaries(const std::filesystem::path& folder, std::optional<std::string_view> finalName) {
    const std::string what = "cannot clean up temporary files in " + utf8FromPath(folder);
    forEachEntry(folder, what, [&](const WIN32_FIND_DATAW& entry) {
        const bool regular =
            (entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
        if (regular && isTemporaryName(utf8FromWide(entry.cFileName), finalName) &&
            !::DeleteFileW((folder / entry.cFileName).c_str()) && ::GetLastError() != ERROR_FILE_NOT_FOUND)
            fail(what, ::GetLastError());
    });
}

namespace {

// FILETIME counts 100-nanosecond ticks from 1601, split into two 32-bit halves. For example,
// 116444736015000000 ticks give 11644473601 whole seconds, and subtracting the epoch leaves 1.
// Fractions are dropped, and times before 1970 come out negative.
std::int64_t unixSeconds(const FILETIME& time) {
    const std::uint64_t ticks = (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    constexpr std::int64_t ticksPerSecond = 10'000'000;
    constexpr std::int64_t unixEpoch = 11'644'473'600; // seconds from 1601-01-01 to 1970-01-01
    return static_cast<std::int64_t>(ticks / ticksPerSecond) - unixEpoch;
}

EntryInfo infoFromAttributes(DWORD attributes, const FILETIME& modified, DWORD sizeHigh, DWORD sizeLow) {
    EntryInfo info;
    // Tested first because a junction or a link to a folder also carries the directory attribute
    // and would otherwise be listed as a folder and entered.
    if (isReparsePoint(attributes)) {
        info.kind = EntryInfo::Kind::Link;
        info.mode = 0120777;
    } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        info.kind = EntryInfo::Kind::Folder;
        info.mode = 040755;
    } else if ((attributes & FILE_ATTRIBUTE_DEVICE) == 0) {
        info.kind = EntryInfo::Kind::File;
        info.mode = (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0100444 : 0100644;
    }
    info.modified = unixSeconds(modified);
    info.size = (static_cast<std::uint64_t>(sizeHigh) << 32) | sizeLow;
    return info;
}

} // namespace

// The query does not follow a link at the end of the path, so a link is described as itself, not
// as its target.
EntryInfo entryInfo(const std::filesystem::path& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        fail("cannot read '" + utf8FromPath(path) + "'", ::GetLastError());
    return infoFromAttributes(data.dwFileAttributes, data.ftLastWriteTime, data.nFileSizeHigh,
                              data.nFileSizeLow);
}

// Names come back without the folder and in the order the file system gives them. Links go into
// `files`, so a caller must look at entryInfo before treating such a name as a regular file;
// device entries are left out.
FolderListing listFolder(const std::filesystem::path& folder) {
    FolderListing listing;
    forEachEntry(folder, "cannot list '" + utf8FromPath(folder) + "'", [&](const WIN32_FIND_DATAW& entry) {
        const std::wstring_view name = entry.cFileName;
        if (name == L"." || name == L"..")
            return;
        const EntryInfo info = infoFromAttributes(entry.dwFileAttributes, entry.ftLastWriteTime,
                                                  entry.nFileSizeHigh, entry.nFileSizeLow);
        if (info.kind == EntryInfo::Kind::Folder)
            listing.folders.push_back(utf8FromWide(name));
        else if (info.kind != EntryInfo::Kind::Other)
            listing.files.push_back(utf8FromWide(name));
    });
    return listing;
}

std::string linkTarget(const std::filesystem::path& link, const EntryInfo&) {
    // Symbolic links and junctions need privileges to make on Windows, and their targets do not carry over
    // to the systems the archive is opened on.
    throw std::runtime_error("cannot read the link '" + utf8FromPath(link) +
                             "': links are not archived on Windows; remove it from the folder");
}

// Sharing only for reading keeps others from writing to or deleting the file while it is open. The
// details come from the handle, so they describe the very file that read will use, even if the
// path has since been given to another.
InputFile::InputFile(const std::filesystem::path& file)
    : path_(file), handle_(reinterpret_cast<std::intptr_t>(
                       ::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_OPEN_REPARSE_POINT, nullptr))) {
    const HANDLE handle = reinterpret_cast<HANDLE>(handle_);
    if (handle == INVALID_HANDLE_VALUE)
        fail("cannot open '" + utf8FromPath(file) + "'", ::GetLastError());
    BY_HANDLE_FILE_INFORMATION data{};
    if (!::GetFileInformationByHandle(handle, &data)) {
        const DWORD error = ::GetLastError();
        ::CloseHandle(handle);
        fail("cannot read '" + utf8FromPath(file) + "'", error);
    }
    info_ = infoFromAttributes(data.dwFileAttributes, data.ftLastWriteTime, data.nFileSizeHigh,
                               data.nFileSizeLow);
    if (info_.kind != EntryInfo::Kind::File || ::GetFileType(handle) != FILE_TYPE_DISK) {
        ::CloseHandle(handle);
        throw std::runtime_error("'" + utf8FromPath(file) + "' changed while it was being read");
    }
}

std::size_t fileNameLimit(const std::filesystem::path&) {
    return fallbackNameLimit;
}

InputFile::~InputFile() {
    ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

// Returns 0 at the end of the file. One call delivers at most 1 GiB and may deliver less than
// `size`, so callers must loop.
std::size_t InputFile::read(char* buffer, std::size_t size) {
    DWORD count = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (!::ReadFile(reinterpret_cast<HANDLE>(handle_), buffer, chunk, &count, nullptr))
        fail("cannot read '" + utf8FromPath(path_) + "'", ::GetLastError());
    return count;
}

} // namespace survey
