#include "result_archive.h"

#include <minizip/zip.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <exception>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/clock.h"
#include "core/errors.h"
#include "core/file_system.h"
#include "core/text_encoding.h"
#include "core/utf8_path.h"
#include "survey/customer_files.h"

namespace survey {

namespace {

namespace fs = std::filesystem;

void checkArchivableName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.back() == '/')
        throw InputError("cannot archive '" + name + "': the customer name must be a relative folder name");
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        const std::string segment = name.substr(start, end - start);
        if (segment.empty() || segment == "." || segment == "..")
            throw InputError("cannot archive '" + name +
                             "': the customer name must not contain empty, '.' or '..' segments");
        start = end + 1;
    }
}

bool isAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

void checkUtf8(const std::string& name) {
    if (!isValidUtf8(name))
        throw InputError("cannot archive '" + name + "': its name is not valid UTF-8");
}

// minizip's date fields are unsigned in some releases and int in others.
tm_zip dosFields(int second, int minute, int hour, int day, int month, int year) {
    using Field = decltype(tm_zip::tm_sec);
    return tm_zip{static_cast<Field>(second), static_cast<Field>(minute), static_cast<Field>(hour),
                  static_cast<Field>(day),    static_cast<Field>(month),  static_cast<Field>(year)};
}

/// The modification time in local time, held to the range the MS-DOS date form can express.
tm_zip dosTime(const EntryInfo& entry) {
    const std::tm local = localCalendar(entry.modified);
    const int year = local.tm_year + 1900;
    if (year < 1980)
        return dosFields(0, 0, 0, 1, 0, 1980);
    if (year > 2107)
        return dosFields(58, 59, 23, 31, 11, 2107);
    return dosFields(local.tm_sec, local.tm_min, local.tm_hour, local.tm_mday, local.tm_mon, year);
}

/// The extended-timestamp extra field (Info-ZIP's "UT", tag 0x5455) with the modification time alone, in
/// seconds since 1970 UTC, so readers need not guess the zone of the MS-DOS time. The field holds a signed
/// 32-bit time, so a time outside its range gets no field.
std::string extendedTimestamp(const EntryInfo& entry) {
    if (entry.modified < INT32_MIN || entry.modified > INT32_MAX)
        return {};
    const auto seconds = static_cast<std::uint32_t>(static_cast<std::int32_t>(entry.modified));
    std::string field{'\x55', '\x54', '\x05', '\x00', '\x01'}; // tag, data size 5, flag: modification time
    for (int shift = 0; shift < 32; shift += 8)
        field.push_back(static_cast<char>((seconds >> shift) & 0xFF));
    return field;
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
        : stream_{AtomicFile(archive, "the archive '" + utf8FromPath(archive) + "'"), {}} {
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

    void addFolder(const std::string& name, const EntryInfo& entry) {
        begin(name, entry, 0x10, false);
        end(name);
    }

    void addData(const std::string& name, const EntryInfo& entry, const char* data, std::size_t size) {
        begin(name, entry, 0, false);
        write(name, data, size);
        end(name);
    }

    /// Copies the open regular file `file` into a new entry.
    void addFile(const std::string& name, InputFile& file) {
        begin(name, file.info(), 0, file.info().size >= 0xffffffffULL);
        std::vector<char> buffer(256 * 1024);
        while (const std::size_t count = file.read(buffer.data(), buffer.size()))
            write(name, buffer.data(), count);
        end(name);
    }

    /// Makes the archive no more open than `permissions` allow (see AtomicFile::limitAccess).
    void limitAccess(std::uint32_t permissions) { stream_.file.limitAccess(permissions); }

    /// Writes the central directory and puts the archive in place.
    void close() {
        const int result = zipClose(zip_, nullptr);
        zip_ = nullptr;
        if (result != ZIP_OK)
            fail("cannot finish the archive (minizip error " + std::to_string(result) + ")");
        stream_.file.commit();
    }

private:
    void begin(const std::string& name, const EntryInfo& entry, unsigned long dosAttributes, bool zip64) {
        checkUtf8(name);
        zip_fileinfo info{};
        info.tmz_date = dosTime(entry);
        info.external_fa = (static_cast<unsigned long>(entry.mode & 0xffff) << 16) | dosAttributes;
        const unsigned long madeByUnix = (3 << 8) | 20;
        const unsigned long utf8Flag = isAscii(name) ? 0 : 0x800;
        const std::string times = extendedTimestamp(entry);
        const auto timesSize = static_cast<uInt>(times.size());
        const int result = zipOpenNewFileInZip4_64(zip_, name.c_str(), &info, times.data(), timesSize,
                                                   times.data(), timesSize, nullptr, 0, 0, 0, 0, 0, 0,
                                                   nullptr, 0, madeByUnix, utf8Flag, zip64 ? 1 : 0);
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

void addFileEntry(ZipWriter& zip, const fs::path& path, const std::string& name) {
    const EntryInfo entry = entryInfo(path);
    if (entry.kind == EntryInfo::Kind::Link) {
        const std::string target = linkTarget(path, entry);
        return zip.addData(name, entry, target.data(), target.size());
    }
    InputFile file(path);
    zip.addFile(name, file);
}

/// A folder of the tree still to be added: where it is, its entry name (without the trailing "/") and entry.
struct PendingFolder {
    fs::path path;
    std::string name;
    EntryInfo entry;
};

/// Adds `folder` (entry name `name`), its files, then each subfolder in turn, depth-first. The folders still
/// to come wait on a list, not on the call stack, so a deep tree cannot overflow a small stack.
void addTree(ZipWriter& zip, const fs::path& folder, const std::string& name, const EntryInfo& entry) {
    std::vector<PendingFolder> pending{{folder, name, entry}};
    while (!pending.empty()) {
        const PendingFolder current = std::move(pending.back());
        pending.pop_back();
        zip.addFolder(current.name + "/", current.entry);
        const FolderListing listing = listFolder(current.path);
        for (const std::string& file : listing.files)
            addFileEntry(zip, current.path / pathFromUtf8(file), current.name + "/" + file);
        // Pushed last to first, so that the first subfolder is the next one taken.
        for (auto sub = listing.folders.rbegin(); sub != listing.folders.rend(); ++sub) {
            const fs::path path = current.path / pathFromUtf8(*sub);
            pending.push_back({path, current.name + "/" + *sub, entryInfo(path)});
        }
    }
}

} // namespace

void zipCustomerFolder(const std::string& customer) {
    checkArchivableName(customer);
    const CustomerFiles files(customer);
    const fs::path folder = files.folder();
    const fs::path archive = files.archive();

    const EntryInfo entry = entryInfo(folder);
    if (entry.kind == EntryInfo::Kind::Link)
        throw std::runtime_error("cannot archive '" + customer +
                                 "': it is a symbolic link, not a real folder");
    if (entry.kind != EntryInfo::Kind::Folder)
        throw std::runtime_error("cannot archive '" + customer + "': it is not a folder");
    ZipWriter zip(archive);
    // The archive holds the folder's files: it must not open to others what the folder keeps from them.
    zip.limitAccess(entry.mode);
    addTree(zip, folder, customer, entry);
    zip.close();
}

} // namespace survey
