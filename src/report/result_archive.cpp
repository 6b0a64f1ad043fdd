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
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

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

/// The archive under construction: a uniquely named file beside its final place, removed unless committed.
class TemporaryArchive {
public:
    explicit TemporaryArchive(fs::path target) : target_(std::move(target)) {
        std::random_device random;
        const fs::path folder = target_.parent_path();
        for (int attempt = 0; attempt < 16 && fd_ < 0; ++attempt) {
            path_ = folder / ("." + target_.filename().string() + "." + std::to_string(random()) + ".tmp");
            fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ < 0 && errno != EEXIST)
                failWithErrno("cannot create a temporary archive beside '" + target_.string() + "'", errno);
        }
        if (fd_ < 0)
            throw std::runtime_error("cannot create a temporary archive beside '" + target_.string() + "'");
    }
    ~TemporaryArchive() {
        if (fd_ >= 0)
            ::close(fd_);
        if (!committed_)
            ::unlink(path_.c_str());
    }
    TemporaryArchive(const TemporaryArchive&) = delete;
    TemporaryArchive& operator=(const TemporaryArchive&) = delete;

    /// Hands the open descriptor over; the receiver closes it.
    int releaseDescriptor() { return std::exchange(fd_, -1); }

    void commit() {
        if (::rename(path_.c_str(), target_.c_str()) != 0)
            failWithErrno("cannot put the archive in place as '" + target_.string() + "'", errno);
        committed_ = true;
    }

private:
    fs::path target_;
    fs::path path_;
    int fd_ = -1;
    bool committed_ = false;
};

/// Stream functions for minizip over an already open descriptor; the file is flushed to disk on close so
/// that the rename never publishes an archive whose data is still only in the page cache.
struct Descriptor {
    int fd;
    bool adopted = false; // true once a FILE owns fd
};

voidpf openDescriptor(voidpf opaque, const void*, int) {
    auto* descriptor = static_cast<Descriptor*>(opaque);
    FILE* file = ::fdopen(descriptor->fd, "w+b");
    descriptor->adopted = file != nullptr;
    return file;
}

int closeSynced(voidpf, voidpf stream) {
    auto* file = static_cast<FILE*>(stream);
    const bool synced = std::fflush(file) == 0 && ::fsync(::fileno(file)) == 0;
    const bool closed = std::fclose(file) == 0;
    return synced && closed ? 0 : EOF;
}

/// One ZIP file written with minizip: stored entries only, Unix attributes, UTF-8 names flagged.
class ZipWriter {
public:
    explicit ZipWriter(TemporaryArchive& archive) : descriptor_{archive.releaseDescriptor()} {
        zlib_filefunc64_def functions{};
        fill_fopen64_filefunc(&functions);
        functions.zopen64_file = openDescriptor;
        functions.zclose_file = closeSynced;
        functions.opaque = &descriptor_;
        zip_ = zipOpen2_64("", APPEND_STATUS_CREATE, nullptr, &functions);
        if (zip_ == nullptr) {
            if (!descriptor_.adopted)
                ::close(descriptor_.fd);
            throw std::runtime_error("cannot start the archive");
        }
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

    void close() {
        const int result = zipClose(zip_, nullptr);
        zip_ = nullptr;
        if (result != ZIP_OK)
            throw std::runtime_error("cannot finish the archive (minizip error " + std::to_string(result) +
                                     ")");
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
            throw std::runtime_error("cannot add '" + name + "' to the archive (minizip error " +
                                     std::to_string(result) + ")");
    }

    void write(const std::string& name, const char* data, std::size_t size) {
        if (size > 0 && zipWriteInFileInZip(zip_, data, static_cast<unsigned>(size)) != ZIP_OK)
            throw std::runtime_error("cannot write '" + name + "' into the archive");
    }

    void end(const std::string& name) {
        if (zipCloseFileInZip(zip_) != ZIP_OK)
            throw std::runtime_error("cannot complete the archive entry '" + name + "'");
    }

    Descriptor descriptor_;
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
    const FolderStream dir(::opendir(folder.c_str()), ::closedir);
    if (!dir)
        failWithErrno("cannot list '" + folder.string() + "'", errno);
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
    if (::stat(folder.c_str(), &status) != 0)
        failWithErrno("cannot archive the customer folder '" + CustomerName + "'", errno);
    if (!S_ISDIR(status.st_mode))
        throw std::runtime_error("cannot archive '" + CustomerName + "': it is not a folder");
    struct stat existing {};
    if (::lstat(archive.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode))
        throw std::runtime_error("cannot write the archive '" + archive.string() +
                                 "': a folder of that name exists");
    // The archive is replaced by a rename, which a read-only file would not stop: honour its protection.
    if (::lstat(archive.c_str(), &existing) == 0 && ::access(archive.c_str(), W_OK) != 0)
        failWithErrno("cannot replace the archive '" + archive.string() + "'", errno);

    TemporaryArchive temporary(archive);
    ZipWriter zip(temporary);
    addTree(zip, folder, CustomerName, status);
    zip.close();
    temporary.commit();
}

} // namespace survey
