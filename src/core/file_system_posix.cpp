// The file-system module on POSIX systems: openat/renameat relative to an opened folder, O_NOFOLLOW,
// flock.
#include "file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <utility>

namespace survey {

namespace {

// Takes the error number as an argument so that callers can save errno before clean-up calls
// overwrite it. ELOOP gets its own text because that is how an open with O_NOFOLLOW reports a
// link.
[[noreturn]] void fail(const std::string& what, int error) {
    const char* cause = error == ELOOP ? "it is a symbolic link" : std::strerror(error);
    throw std::runtime_error(what + ": " + cause);
}

/// The folder that holds `file`, opened without following a link in its last component.
int openParentFolder(const std::filesystem::path& file, const std::string& what) {
    const std::filesystem::path parent = file.parent_path();
    // A bare file name has an empty parent path, which open would reject, so "." stands for the
    // current folder.
    const int folder =
        ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        fail(what + " (folder " + (parent.empty() ? std::string(".") : parent.string()) + ")", errno);
    return folder;
}

// Owns an open directory stream. The folder is opened with open and then wrapped, because opendir
// offers no way to refuse a link. Copying is deleted since two owners would close the same stream
// twice.
class FolderStream {
public:
    FolderStream(const std::filesystem::path& folder, const std::string& what) {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            fail(what, errno);
        dir_ = ::fdopendir(fd);
        if (dir_ == nullptr) {
            // Saved first, as close may change errno.
            const int error = errno;
            ::close(fd);
            fail(what, error);
        }
    }
    // Closes the descriptor as well, which fdopendir handed over to the stream. dir_ is not null
    // here, because the constructor throws otherwise.
    ~FolderStream() { ::closedir(dir_); }
    FolderStream(const FolderStream&) = delete;
    FolderStream& operator=(const FolderStream&) = delete;
    DIR* get() const { return dir_; }
    int fd() const { return ::dirfd(dir_); }

private:
    DIR* dir_ = nullptr;
};

} // namespace

// The state between creation and commit. `open` tells whether a temporary file is still waiting to
// be renamed or removed; `stream` can already be null while `open` is true, inside commit. The
// destructor closes only the folder: the stream and the temporary are the work of commit and
// discard.
struct AtomicFile::Handle {
    int folder = -1;
    std::string finalName;
    std::string temporaryName;
    std::FILE* stream = nullptr;
    bool open = false;

    ~Handle() {
        if (folder >= 0)
            ::close(folder);
    }
};

AtomicFile::AtomicFile(const std::filesystem::path& file, std::string description)
    : handle_(std::make_unique<Handle>()), description_(std::move(description)) {
    const std::string what = "cannot write " + description_;
    Handle& h = *handle_;
    // The folder stays open for the life of the handle, and every later call names files relative
    // to it, so the temporary and the final name stay in one folder even if its path is renamed
    // meanwhile.
    h.folder = openParentFolder(file, what);
    h.finalName = file.filename().string();

    struct stat existing {};
    bool replacesFile = false;
    // A link is examined as itself, so it counts neither as a regular file nor as a folder and is
    // left for the rename to replace. When nothing can be examined, replacesFile stays false and
    // no mode is copied.
    if (::fstatat(h.folder, h.finalName.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        replacesFile = S_ISREG(existing.st_mode);
        if (S_ISDIR(existing.st_mode))
            throw std::runtime_error(what + ": a folder of that name exists");
        // A rename would replace a file the user has protected: honour the protection.
        if (S_ISREG(existing.st_mode) && ::faccessat(h.folder, h.finalName.c_str(), W_OK, AT_EACCESS) != 0)
            fail(what, errno);
    }

    int fd = -1;
    // Only a name collision leads to another attempt with a fresh random name; any other error
    // ends the loop at once.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        h.temporaryName = temporaryNameFor(h.finalName);
        // O_EXCL makes the creation fail if any entry, even a dangling link, has this name. The
        // umask reduces 0666 to the mode of ordinary new files.
        fd = ::openat(h.folder, h.temporaryName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      0666);
        if (fd < 0 && errno != EEXIST)
            fail(what, errno);
    }
    if (fd < 0)
        fail(what, EEXIST);
    // The file it replaces keeps its access: a report the user made private stays private.
    if (replacesFile && ::fchmod(fd, existing.st_mode & 0777) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlinkat(h.folder, h.temporaryName.c_str(), 0);
        fail(what, error);
    }
    // On success the stream owns fd, and fclose closes both.
    h.stream = ::fdopen(fd, "wb");
    if (h.stream == nullptr) {
        const int error = errno;
        ::close(fd);
        ::unlinkat(h.folder, h.temporaryName.c_str(), 0);
        fail(what, error);
    }
    // Set last. If the constructor throws earlier, ~AtomicFile does not run, only the handle's
    // destructor, which is why the failure branches above close and unlink by hand.
    h.open = true;
}

AtomicFile::~AtomicFile() {
    discard();
}

AtomicFile::AtomicFile(AtomicFile&& other) noexcept = default;

// An unfinished file of this object is discarded before the other one is taken over. The
// moved-from object is left with a null handle, which isOpen reports as closed.
AtomicFile& AtomicFile::operator=(AtomicFile&& other) noexcept {
    if (this != &other) {
        discard();
        handle_ = std::move(other.handle_);
        description_ = std::move(other.description_);
    }
    return *this;
}

void AtomicFile::write(std::string_view bytes) {
    if (!isOpen())
        throw std::logic_error("cannot write " + description_ + ": it is already closed");
    // fwrite need not set errno on a short write; clearing it first keeps a stale cause out of the
    // message, and EIO stands in when none was given.
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), handle_->stream) != bytes.size()) {
        const int error = errno ? errno : EIO;
        // After a partial write the content cannot be completed, so the temporary goes at once and
        // later calls find the file closed.
        discard();
        fail("cannot write " + description_, error);
    }
}

void AtomicFile::limitAccess(std::uint32_t permissions) {
    if (!isOpen())
        throw std::logic_error("cannot write " + description_ + ": it is already closed");
    const int fd = ::fileno(handle_->stream);
    struct stat status {};
    // The mask can only remove bits: a file of mode 0644 limited by 0700 ends up as 0600.
    if (::fstat(fd, &status) != 0 || ::fchmod(fd, status.st_mode & permissions & 0777) != 0) {
        const int error = errno;
        discard();
        fail("cannot write " + description_, error);
    }
}

std::uint64_t AtomicFile::position() {
    if (!isOpen())
        throw std::logic_error("cannot write " + description_ + ": it is already closed");
    // Includes bytes still in the stream's buffer. A failure here throws but leaves the file open,
    // unlike one in write or seek.
    const off_t at = ::ftello(handle_->stream);
    if (at < 0)
        fail("cannot write " + description_, errno);
    return static_cast<std::uint64_t>(at);
}

void AtomicFile::seek(std::uint64_t offset) {
    if (!isOpen())
        throw std::logic_error("cannot write " + description_ + ": it is already closed");
    // Seeking may first write out buffered bytes, so an earlier write can show its failure here.
    if (::fseeko(handle_->stream, static_cast<off_t>(offset), SEEK_SET) != 0) {
        const int error = errno;
        discard();
        fail("cannot write " + description_, error);
    }
}

void AtomicFile::commit() {
    if (!isOpen())
        throw std::logic_error("cannot write " + description_ + ": it is already closed");
    Handle& h = *handle_;
    // The order matters: fflush hands the stream's buffer to the system, and only then can fsync
    // bring those bytes to disk. The rename has to wait for both, or the final name could show
    // incomplete content.
    const bool flushed = std::fflush(h.stream) == 0 && ::fsync(::fileno(h.stream)) == 0;
    int error = errno;
    // The stream is closed even when flushing failed, and set to null because it is unusable after
    // fclose whatever the result; discard then skips closing it again.
    const bool closed = std::fclose(h.stream) == 0;
    h.stream = nullptr;
    // The first failure is the one reported: an error from closing counts only if flushing
    // succeeded.
    if (flushed && !closed)
        error = errno;
    if (flushed && closed &&
        ::renameat(h.folder, h.temporaryName.c_str(), h.folder, h.finalName.c_str()) == 0) {
        // From here the destructor has nothing to remove, as the temporary name no longer exists.
        h.open = false;
        return;
    }
    if (flushed && closed)
        error = errno;
    // `open` is still true at this point, so this removes the temporary.
    discard();
    fail("cannot write " + description_, error);
}

// Does nothing after a commit, an earlier discard or a move, so the destructor can call it in any
// state.
void AtomicFile::discard() noexcept {
    if (!isOpen())
        return;
    Handle& h = *handle_;
    if (h.stream != nullptr)
        std::fclose(h.stream);
    h.stream = nullptr;
    ::unlinkat(h.folder, h.temporaryName.c_str(), 0);
    h.open = false;
}

bool AtomicFile::isOpen() const {
    return handle_ && handle_->open;
}

void ensureOwnFolder(const std::filesystem::path& folder, const std::string& description) {
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0) {
        if (errno != ENOENT)
            fail("cannot use " + description, errno);
        // EEXIST is accepted because another process may create the entry between the two calls.
        // The second lstat then reads whatever stands there, and the checks below judge it like an
        // entry found at the start.
        if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
            fail("cannot create " + description, errno);
        if (::lstat(folder.c_str(), &status) != 0)
            fail("cannot use " + description, errno);
    }
    if (S_ISLNK(status.st_mode))
        throw std::runtime_error("cannot use " + description + ": it is a symbolic link, not a real folder");
    if (!S_ISDIR(status.st_mode))
        throw std::runtime_error("cannot use " + description + ": it is not a folder");
    if (status.st_uid != ::geteuid())
        throw std::runtime_error("cannot use " + description + ": it belongs to another user (uid " +
                                 std::to_string(status.st_uid) + ")");
}

std::optional<ExclusiveLock> ExclusiveLock::tryTake(const std::filesystem::path& lockFile) {
    const std::string what = "cannot use the lock file " + lockFile.string();
    // O_NONBLOCK: a pipe planted under the name must not hold the open.
    const int fd = ::open(lockFile.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        fail(what, errno);
    // Owns the descriptor from here on, so each throw and the empty return below also close it.
    ExclusiveLock lock(fd);
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        fail(what, errno);
    if (!S_ISREG(status.st_mode))
        throw std::runtime_error(what + ": it is not a regular file");
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Someone else holds the lock: an expected answer, not an error.
        if (errno == EWOULDBLOCK)
            return std::nullopt;
        fail(what, errno);
    }
    return lock;
}

// Closing the descriptor gives up the lock. The lock file itself stays in the folder for the next
// taker.
ExclusiveLock::~ExclusiveLock() {
    if (handle_ >= 0)
        ::close(static_cast<int>(handle_));
}

// The value -1 marks an object that no longer owns a descriptor, so that only one of the two
// closes it.
ExclusiveLock::ExclusiveLock(ExclusiveLock&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

ExclusiveLock& ExclusiveLock::operator=(ExclusiveLock&& other) noexcept {
    if (this != &other) {
        if (handle_ >= 0)
            ::close(static_cast<int>(handle_));
        handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
}

void removeStaleTemporaries(const std::filesystem::path& folder, std::optional<std::string_view> finalName) {
    const std::string what = "cannot clean up temporary files in " + folder.string();
    const FolderStream dir(folder, what);
    // readdir returns null both at the end and on failure, and only errno tells them apart, so it
    // must be zero before each call.
    errno = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        const char* name = entry->d_name;
        struct stat status {};
        // The conditions run from left to right: the name first, then the type without following a
        // link, and only then the removal. An entry that cannot be examined is skipped, and ENOENT
        // after unlinkat means that it has already gone, which is what was wanted.
        if (isTemporaryName(name, finalName) &&
            ::fstatat(dir.fd(), name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode) &&
            ::unlinkat(dir.fd(), name, 0) != 0 && errno != ENOENT)
            fail(what, errno);
        errno = 0;
    }
    if (errno != 0)
        fail(what, errno);
}

namespace {

[[noreturn]] void failReading(const std::string& what, int error) {
    throw std::runtime_error(what + ": " + std::strerror(error));
}

// Pipes, sockets and devices keep the default kind Other. The mode is passed on whole, type bits
// included.
EntryInfo infoFromStatus(const struct stat& status) {
    EntryInfo info;
    if (S_ISREG(status.st_mode))
        info.kind = EntryInfo::Kind::File;
    else if (S_ISDIR(status.st_mode))
        info.kind = EntryInfo::Kind::Folder;
    else if (S_ISLNK(status.st_mode))
        info.kind = EntryInfo::Kind::Link;
    info.mode = static_cast<std::uint32_t>(status.st_mode);
    info.modified = static_cast<std::int64_t>(status.st_mtim.tv_sec);
    info.size = static_cast<std::uint64_t>(std::max<off_t>(status.st_size, 0));
    return info;
}

} // namespace

EntryInfo entryInfo(const std::filesystem::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0)
        failReading("cannot read '" + path.string() + "'", errno);
    return infoFromStatus(status);
}

FolderListing listFolder(const std::filesystem::path& folder) {
    const std::string what = "cannot list '" + folder.string() + "'";
    const FolderStream dir(folder, what);
    FolderListing listing;
    errno = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        // Throws if the entry vanishes after readdir has named it, which ends the whole listing.
        const EntryInfo info = entryInfo(folder / name);
        if (info.kind == EntryInfo::Kind::Folder)
            listing.folders.push_back(name);
        else if (info.kind == EntryInfo::Kind::File || info.kind == EntryInfo::Kind::Link)
            listing.files.push_back(name);
        // entryInfo and the string work may have set errno, which would look like a readdir
        // failure at the end of the folder.
        errno = 0;
    }
    if (errno != 0)
        failReading(what, errno);
    return listing;
}

std::string linkTarget(const std::filesystem::path& link, const EntryInfo& info) {
    // One byte more than the size in `info`, because readlink cuts a long target short without an
    // error. For a size of 10 the buffer has 11 bytes: a result of 11 means that the link has
    // grown since `info` was taken and the text may be incomplete.
    std::string target(info.size + 1, '\0');
    const ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
    if (length < 0)
        failReading("cannot read the link '" + link.string() + "'", errno);
    if (static_cast<std::size_t>(length) == target.size())
        throw std::runtime_error("'" + link.string() + "' changed while it was being read");
    target.resize(static_cast<std::size_t>(length));
    return target;
}

// O_NONBLOCK keeps the open from waiting for a writer when the name is a pipe. The type is then
// checked on the open descriptor, so it describes the very file that read will use. The failure
// branches close the descriptor themselves, as the destructor does not run when a constructor
// throws.
InputFile::InputFile(const std::filesystem::path& file)
    : path_(file), handle_(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)) {
    if (handle_ < 0)
        failReading("cannot open '" + file.string() + "'", errno);
    struct stat status {};
    if (::fstat(static_cast<int>(handle_), &status) != 0) {
        const int error = errno;
        ::close(static_cast<int>(handle_));
        failReading("cannot read '" + file.string() + "'", error);
    }
    info_ = infoFromStatus(status);
    if (info_.kind != EntryInfo::Kind::File) {
        ::close(static_cast<int>(handle_));
        throw std::runtime_error("'" + file.string() + "' changed while it was being read");
    }
}

std::size_t fileNameLimit(const std::filesystem::path& folder) {
    // pathconf gives -1 both on an error and when there is no fixed limit; either way the fallback
    // applies.
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<std::size_t>(limit) : fallbackNameLimit;
}

InputFile::~InputFile() {
    ::close(static_cast<int>(handle_));
}

// May return fewer bytes than asked for before the end, so a caller has to go on until it gets 0.
// A read interrupted by a signal is repeated.
std::size_t InputFile::read(char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t count = ::read(static_cast<int>(handle_), buffer, size);
        if (count >= 0)
            return static_cast<std::size_t>(count);
        if (errno != EINTR)
            failReading("cannot read '" + path_.string() + "'", errno);
    }
}

} // namespace survey
