#include "result_archive.h"

#include <QByteArrayView>
#include <QStringDecoder>

#include <minizip/zip.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/file_system.h"

namespace survey {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void failWithErrno(const std::string& what, int error) {
    throw std::runtime_error(what + ": " + std::strerror(error));
}

void checkArchivableName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.back() == '/')
        throw std::runtime_error("cannot archive '" + name +
                                 "': the customer name must be a relative folder name");
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        const std::string segment = name.substr(start, end - start);
        if (segment.empty() || segment == "." || segment == "..")
            throw std::runtime_error("cannot archive '" + name +
                                     "': the customer name must not contain empty, '.' or '..' segments");
        start = end + 1;
    }
}

bool isAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

void checkUtf8(const std::string& name) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(QByteArrayView(name.data(), static_cast<qsizetype>(name.size())));
    if (decoder.hasError())
        throw std::runtime_error("cannot archive '" + name + "': its name is not valid UTF-8");
}

/// The modification time in local time, held to the range the MS-DOS date form can express.
tm_zip dosTime(const struct stat& status) {
    std::tm local{};
    if (localtime_r(&status.st_mtim.tv_sec, &local) == nullptr)
        local = std::tm{};
    const int year = local.tm_year + 1900;
    if (year < 1980)
        return tm_zip{0, 0, 0, 1, 0, 1980};
    if (year > 2107)
        return tm_zip{58, 59, 23, 31, 11, 2107};
    return tm_zip{static_cast<uInt>(local.tm_sec),  static_cast<uInt>(local.tm_min),
                  static_cast<uInt>(local.tm_hour), static_cast<uInt>(local.tm_mday),
                  static_cast<uInt>(local.tm_mon),  static_cast<uInt>(year)};
}

/// minizip's stream functions over an AtomicFile. minizip is C, so nothing may throw through it: the first
/// failure is kept here and raised again once minizip has returned.
struct ArchiveStream {
    AtomicFile file;
    std::exception_ptr failure;

    template <typename Action> bool attempt(Action action) noexcept {
        try {
            action();
            return true;
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
            return false;
        }
    }
};

ArchiveStream& archiveStream(voidpf stream) {
    return *static_cast<ArchiveStream*>(stream);
}

voidpf openStream(voidpf opaque, const void*, int) {
    return opaque;
}

uLong readNothing(voidpf, voidpf, void*, uLong) {
    return 0;
}

uLong writeStream(voidpf, voidpf stream, const void* data, uLong size) {
    ArchiveStream& s = archiveStream(stream);
    return s.attempt([&] { s.file.write(std::string_view(static_cast<const char*>(data), size)); }) ? size
                                                                                                    : 0;
}

ZPOS64_T tellStream(voidpf, voidpf stream) {
    ArchiveStream& s = archiveStream(stream);
    ZPOS64_T at = 0;
    return s.attempt([&] { at = s.file.position(); }) ? at : static_cast<ZPOS64_T>(-1);
}

long seekStream(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    ArchiveStream& s = archiveStream(stream);
    return s.attempt([&] {
        if (origin == ZLIB_FILEFUNC_SEEK_CUR)
            offset += s.file.position();
        else if (origin != ZLIB_FILEFUNC_SEEK_SET)
            throw std::logic_error("the archive writer asked for a seek from the end");
        s.file.seek(offset);
    })
               ? 0
               : -1;
}

// The file is completed by ZipWriter::close once minizip is done with it.
int closeNothing(voidpf, voidpf) {
    return 0;
}

int streamError(voidpf, voidpf stream) {
    return archiveStream(stream).failure ? 1 : 0;
}

/// One ZIP file written with minizip: stored entries only, Unix attributes, UTF-8 names flagged.
class ZipWriter {
public:
    explicit ZipWriter(const fs::path& archive)
        : stream_{AtomicFile(archive, "the archive '" + archive.string() + "'"), {}} {
        zlib_filefunc64_def functions{};
        functions.zopen64_file = openStream;
        functions.zread_file = readNothing;
        functions.zwrite_file = writeStream;
        functions.ztell64_file = tellStream;
        functions.zseek64_file = seekStream;
        functions.zclose_file = closeNothing;
        functions.zerror_file = streamError;
        functions.opaque = &stream_;
        zip_ = zipOpen2_64("", APPEND_STATUS_CREATE, nullptr, &functions);
        if (zip_ == nullptr)
            fail("cannot start the archive");
    }
    ~ZipWriter() {
        if (zip_ != nullptr)
            zipClose(zip_, nullptr);
    }
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    void addFolder(const std::string& name, const struct stat& status) {
        begin(name, status, 0x10, false);
        end(name);
    }

    void addData(const std::string& name, const struct stat& status, const char* data, std::size_t size) {
        begin(name, status, 0, false);
        write(name, data, size);
        end(name);
    }

    /// Copies the open regular file `fd` into a new entry.
    void addFile(const std::string& name, const struct stat& status, int fd) {
        begin(name, status, 0, static_cast<std::uint64_t>(status.st_size) >= 0xffffffffULL);
        std::vector<char> buffer(256 * 1024);
        for (;;) {
            const ssize_t count = ::read(fd, buffer.data(), buffer.size());
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0)
                failWithErrno("cannot read '" + name + "'", errno);
            if (count == 0)
                break;
            write(name, buffer.data(), static_cast<std::size_t>(count));
        }
        end(name);
    }

    /// Writes the central directory and puts the archive in place.
    void close() {
        const int result = zipClose(zip_, nullptr);
        zip_ = nullptr;
        if (result != ZIP_OK)
            fail("cannot finish the archive (minizip error " + std::to_string(result) + ")");
        stream_.file.commit();
    }

private:
    void begin(const std::string& name, const struct stat& status, unsigned long dosAttributes, bool zip64) {
        checkUtf8(name);
        zip_fileinfo info{};
        info.tmz_date = dosTime(status);
        info.external_fa = (static_cast<unsigned long>(status.st_mode & 0xffff) << 16) | dosAttributes;
        const unsigned long madeByUnix = (3 << 8) | 20;
        const unsigned long utf8Flag = isAscii(name) ? 0 : 0x800;
        const int result =
            zipOpenNewFileInZip4_64(zip_, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0, 0, 0,
                                    0, nullptr, 0, madeByUnix, utf8Flag, zip64 ? 1 : 0);
        if (result != ZIP_OK)
            fail("cannot add '" + name + "' to the archive (minizip error " + std::to_string(result) + ")");
    }

    void write(const std::string& name, const char* data, std::size_t size) {
        if (size > 0 && zipWriteInFileInZip(zip_, data, static_cast<unsigned>(size)) != ZIP_OK)
            fail("cannot write '" + name + "' into the archive");
    }

    void end(const std::string& name) {
        if (zipCloseFileInZip(zip_) != ZIP_OK)
            fail("cannot complete the archive entry '" + name + "'");
    }

    /// Raises the failure of the archive file itself when there was one (it names the cause), else `what`.
    [[noreturn]] void fail(const std::string& what) {
        if (stream_.failure)
            std::rethrow_exception(stream_.failure);
        throw std::runtime_error(what);
    }

    ArchiveStream stream_;
    zipFile zip_ = nullptr;
};

struct Listing {
    std::vector<std::string> files;   // regular files and symbolic links, in listing order
    std::vector<std::string> folders; // subfolders, in listing order
};

struct FileDescriptor {
    int fd;
    ~FileDescriptor() { ::close(fd); }
};

using FolderStream = std::unique_ptr<DIR, int (*)(DIR*)>;

struct stat linkStatus(const fs::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0)
        failWithErrno("cannot read '" + path.string() + "'", errno);
    return status;
}

Listing listFolder(const fs::path& folder) {
    // A folder swapped for a link since it was seen is refused, never followed.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        failWithErrno("cannot list '" + folder.string() + "'", errno);
    const FolderStream dir(::fdopendir(fd), ::closedir);
    if (!dir) {
        const int error = errno;
        ::close(fd);
        failWithErrno("cannot list '" + folder.string() + "'", error);
    }
    Listing listing;
    errno = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const struct stat status = linkStatus(folder / name);
        if (S_ISDIR(status.st_mode))
            listing.folders.push_back(name);
        else if (S_ISREG(status.st_mode) || S_ISLNK(status.st_mode))
            listing.files.push_back(name);
        errno = 0;
    }
    if (errno != 0)
        failWithErrno("cannot list '" + folder.string() + "'", errno);
    return listing;
}

void addLink(ZipWriter& zip, const fs::path& path, const std::string& name, const struct stat& status) {
    std::vector<char> target(static_cast<std::size_t>(std::max<off_t>(status.st_size, 0)) + 1);
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0)
        failWithErrno("cannot read the link '" + path.string() + "'", errno);
    if (static_cast<std::size_t>(length) == target.size())
        throw std::runtime_error("'" + path.string() + "' changed while it was being archived");
    zip.addData(name, status, target.data(), static_cast<std::size_t>(length));
}

void addFileEntry(ZipWriter& zip, const fs::path& path, const std::string& name) {
    struct stat status = linkStatus(path);
    if (S_ISLNK(status.st_mode))
        return addLink(zip, path, name, status);
    // An entry swapped for a link or a pipe since it was listed is refused, never followed or waited on.
    const FileDescriptor file{::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    if (file.fd < 0)
        failWithErrno("cannot open '" + path.string() + "'", errno);
    if (::fstat(file.fd, &status) != 0)
        failWithErrno("cannot read '" + path.string() + "'", errno);
    if (!S_ISREG(status.st_mode))
        throw std::runtime_error("'" + path.string() + "' changed while it was being archived");
    zip.addFile(name, status, file.fd);
}

/// Adds `folder` (entry name `name`, without the trailing "/"), its files, then each subfolder in turn.
void addTree(ZipWriter& zip, const fs::path& folder, const std::string& name, const struct stat& status) {
    zip.addFolder(name + "/", status);
    const Listing listing = listFolder(folder);
    for (const std::string& file : listing.files)
        addFileEntry(zip, folder / file, name + "/" + file);
    for (const std::string& sub : listing.folders)
        addTree(zip, folder / sub, name + "/" + sub, linkStatus(folder / sub));
}

} // namespace

void zipCustomerFolder(const std::string& CustomerName) {
    checkArchivableName(CustomerName);
    const fs::path folder(CustomerName);
    const fs::path archive(CustomerName + ".zip");

    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0)
        failWithErrno("cannot archive the customer folder '" + CustomerName + "'", errno);
    if (S_ISLNK(status.st_mode))
        throw std::runtime_error("cannot archive '" + CustomerName +
                                 "': it is a symbolic link, not a real folder");
    if (!S_ISDIR(status.st_mode))
        throw std::runtime_error("cannot archive '" + CustomerName + "': it is not a folder");
    ZipWriter zip(archive);
    addTree(zip, folder, CustomerName, status);
    zip.close();
}

} // namespace survey
