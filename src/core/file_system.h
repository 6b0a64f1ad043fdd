#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The few file-system operations that keep a scan's files safe: output that appears under its name only
// when complete, folders that must be real folders of the user, an exclusive lock per customer and the
// clean-up of temporaries left by a killed run. Every platform call lives behind this header.
//
// Derived names, relative to a final file name F in the same folder:
//   temporary of F:  ".F.tmp-XXXXXX"  (six random letters or digits)
//   lock of name N:  ".N.lock"
// Every error is a std::runtime_error whose text names the file and the cause.

namespace survey {

/// Bytes a temporary file name adds to the name of its final file: ".", ".tmp-" and six random characters.
inline constexpr std::size_t temporaryNameExtra = 12;

/// The file name length assumed where the file system does not tell it.
inline constexpr std::size_t fallbackNameLimit = 255;

/// The longest file name, in bytes, that the file system of `folder` accepts; 255 when it cannot say.
std::size_t fileNameLimit(const std::filesystem::path& folder);

/// True when `name` (a bare file name) has the form of one of our temporary files, ".F.tmp-XXXXXX".
/// When `finalName` is given, only temporaries of that final file count.
bool isTemporaryName(std::string_view name, std::optional<std::string_view> finalName = std::nullopt);

/// A fresh name for a temporary of the final file `finalName`: ".finalName.tmp-" and six random characters.
std::string temporaryNameFor(std::string_view finalName);

/// Why Windows cannot hold a file or folder named `name` (a bare name, UTF-8), or no value when it can; the
/// same rule on every platform, so that what one computer writes another can unpack. Refused: the
/// characters < > : " / \ | ? * and control characters, a name that ends in a dot or a blank, and the
/// device names CON, PRN, AUX, NUL, COM1 to COM9 and LPT1 to LPT9 in any case and with any extension.
/// `kind` ("folder", "file") names what `name` becomes; the answer says which character or name and why.
std::optional<std::string> windowsNameProblem(std::string_view name, std::string_view kind);

/// The lock file of `name` in `folder`: folder/.name.lock.
std::filesystem::path lockFilePath(const std::filesystem::path& folder, const std::string& name);

/// An output file that appears under its final name only when it is complete.
///
/// The bytes go to a new temporary file in the final file's folder (created exclusively, never through a
/// link, with the mode ordinary new files get); `commit` flushes it to disk and renames it over the final
/// name, which replaces a link standing there instead of writing through it, and an earlier file stays whole
/// until then. A file that is not committed is removed, so a failure leaves the earlier file as it was.
/// An existing final file that the user may not write is not replaced; a regular file that is replaced
/// passes its permission bits on to the new one.
class AtomicFile {
public:
    /// Starts the file `file`; `description` names it in error texts ("the report Acme/Acme.pdf").
    AtomicFile(const std::filesystem::path& file, std::string description);
    ~AtomicFile();
    AtomicFile(AtomicFile&& other) noexcept;
    AtomicFile& operator=(AtomicFile&& other) noexcept;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    /// Appends (or, after a seek, overwrites) bytes at the current position.
    void write(std::string_view bytes);
    /// Clears the permission bits of the new file that `permissions` (POSIX bits, such as a folder's mode)
    /// lacks, so that it is no more open than that. Nothing on Windows, whose files have no such bits.
    void limitAccess(std::uint32_t permissions);
    /// The current position, in bytes from the start.
    std::uint64_t position();
    /// Moves the current position to `offset` bytes from the start.
    void seek(std::uint64_t offset);
    /// Flushes the file to disk and renames it over the final name. Nothing can be written afterwards.
    void commit();
    /// Removes the temporary file now; the final name is not touched. Never fails.
    void discard() noexcept;
    /// True from the start until `commit` or `discard`.
    bool isOpen() const;
    const std::string& description() const { return description_; }

private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
    std::string description_;
};

/// Writes `bytes` as the whole content of `file` through an AtomicFile.
void writeFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                         const std::string& description);

/// Makes sure `folder` is a real folder of the current user: creates it when no entry of that name exists
/// (its parent must exist) and refuses a link, anything that is not a folder, and a folder owned by another
/// user. `description` names it in error texts ("the customer folder 'Acme'").
void ensureOwnFolder(const std::filesystem::path& folder, const std::string& description);

/// An exclusive lock on a lock file, held until the object goes. Locks are per open: a second lock on the
/// same file is refused within one process too.
class ExclusiveLock {
public:
    /// Takes the lock without waiting. Creates the lock file when missing (never through a link; it must be
    /// a regular file) and returns nothing when someone else holds the lock. Throws when the lock file
    /// cannot be opened or locked.
    static std::optional<ExclusiveLock> tryTake(const std::filesystem::path& lockFile);
    ~ExclusiveLock();
    ExclusiveLock(ExclusiveLock&& other) noexcept;
    ExclusiveLock& operator=(ExclusiveLock&& other) noexcept;
    ExclusiveLock(const ExclusiveLock&) = delete;
    ExclusiveLock& operator=(const ExclusiveLock&) = delete;

private:
    explicit ExclusiveLock(std::intptr_t handle) : handle_(handle) {}
    std::intptr_t handle_;
};

/// Removes our temporary files (see isTemporaryName) directly inside `folder`; with `finalName`, only the
/// temporaries of that file. Only regular files are removed. Throws when the folder cannot be listed or a
/// temporary cannot be removed.
void removeStaleTemporaries(const std::filesystem::path& folder,
                            std::optional<std::string_view> finalName = std::nullopt);

// Reading a folder tree without following links, for the archive.

/// One entry as it is, a link as a link. `mode` has the POSIX type and permission bits (on Windows they are
/// made up from the attributes: 0644 or 0444 for files, 0755 for folders, 0777 for links).
struct EntryInfo {
    enum class Kind { File, Folder, Link, Other };
    Kind kind = Kind::Other;
    std::uint32_t mode = 0;
    std::int64_t modified = 0; ///< seconds since 1970-01-01 UTC
    std::uint64_t size = 0;
};

/// What `path` is, without following a link. Throws "cannot read '<path>': <cause>".
EntryInfo entryInfo(const std::filesystem::path& path);

/// The names directly inside `folder`, in listing order: `files` holds regular files and links, `folders`
/// the subfolders; anything else is left out. A folder that has become a link is refused, never followed.
struct FolderListing {
    std::vector<std::string> files;
    std::vector<std::string> folders;
};
FolderListing listFolder(const std::filesystem::path& folder);

/// The target text of the link `link`, whose entry is `info`.
std::string linkTarget(const std::filesystem::path& link, const EntryInfo& info);

/// A regular file opened for reading; a link or anything but a regular file is refused, never followed or
/// waited on.
class InputFile {
public:
    explicit InputFile(const std::filesystem::path& file);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    /// The entry as opened.
    const EntryInfo& info() const { return info_; }
    /// Reads up to `size` bytes into `buffer`; 0 at the end of the file.
    std::size_t read(char* buffer, std::size_t size);

private:
    std::filesystem::path path_;
    std::intptr_t handle_;
    EntryInfo info_;
};

} // namespace survey
