/*
 * Checks zipCustomerFolder by archiving small trees in a temporary working folder and reading the
 * result with independent tools: Python's zipfile through readArchive, zipinfo for the UTC times,
 * and the raw bytes where the tree is too large for the script. Paths are relative to the working
 * folder, so an entry's name is also the path of its source on disk, and the two can be compared
 * directly. Snapshots before and after a call show whether the source tree changed, and a listing
 * of the working folder reveals leftover files. Time zone and umask belong to the whole process,
 * so tests that change them put them back.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "report/result_archive.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace survey {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::writeFile;

// Reads an archive with Python's zipfile and prints one line per entry: central directory fields, the local
// header's version, CRC, sizes and extra length, the DOS date and time, and the data (zipfile checks the
// CRC).
constexpr const char* readerScript = R"(import struct, sys, zipfile
raw = open(sys.argv[1], "rb").read()
with zipfile.ZipFile(sys.argv[1]) as zf:
    print("comment", zf.comment.hex() or "-")
    for info in zf.infolist():
        sig, need, _f, _m, _t, _d, crc, csize, usize, _n, xlen = struct.unpack_from("<IHHHHHIIIHH", raw, info.header_offset)
        assert sig == 0x04034b50
        data = zf.read(info)
        fields = [info.orig_filename.encode("utf-8").hex(), info.compress_type, info.flag_bits, need,
                  info.extract_version, info.create_system, info.external_attr, info.CRC, info.file_size,
                  info.compress_size, crc, csize, usize, xlen, len(info.extra), *info.date_time, data.hex() or "-"]
        print("\t".join(str(f) for f in fields))
)";

// One entry as the reader script prints it. The fields whose names start with "local" come from
// the header in front of the data; crc, size and compressedSize come from the central directory,
// so a test can hold the two records against each other. A folder's name keeps its closing slash.
struct ArchiveEntry {
    std::string name;
    int method = 0, flags = 0, localVersionNeeded = 0, centralVersionNeeded = 0, createSystem = 0;
    std::uint32_t externalAttributes = 0, crc = 0, localCrc = 0;
    std::uint64_t size = 0, compressedSize = 0, localCompressedSize = 0, localSize = 0;
    int localExtra = 0, centralExtra = 0;
    std::vector<int> dateTime;
    std::string data;
};

struct Archive {
    std::string comment;
    std::vector<ArchiveEntry> entries;

    std::vector<std::string> names() const {
        std::vector<std::string> result;
        for (const auto& entry : entries)
            result.push_back(entry.name);
        return result;
    }
    // Returns a reference into entries, valid only as long as the Archive lives. A missing name
    // throws, which fails the test with that name in the message.
    const ArchiveEntry& at(const std::string& name) const {
        for (const auto& entry : entries)
            if (entry.name == name)
                return entry;
        throw std::runtime_error("no entry " + name);
    }
};

// The script prints "-" for empty data, because an empty field would vanish when the line is split
// at blanks and shift the fields after it. Otherwise two digits make one byte: "4163" gives "Ac".
std::string fromHex(const std::string& hex) {
    if (hex == "-")
        return {};
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Writes the script to a temporary file, runs it on the archive and parses what it prints. Names
// and data travel as hex, so blanks, line breaks and zero bytes in them cannot upset the parsing.
// The process id in the script's name keeps test processes running side by side from overwriting
// each other's copy.
Archive readArchive(const fs::path& zip) {
    const fs::path script =
        fs::temp_directory_path() / ("survey-zip-reader-" + std::to_string(::getpid()) + ".py");
    // The unnamed stream closes at the end of this statement, so the script is completely on disk
    // before Python opens it.
    std::ofstream(script) << readerScript;
    const std::string command =
        "/usr/bin/python3 '" + script.string() + "' '" + fs::absolute(zip).string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        throw std::runtime_error("cannot run python3");
    std::string output;
    char buffer[4096];
    while (const std::size_t count = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, count);
    const int status = ::pclose(pipe);
    fs::remove(script);
    // zipfile raises an error on a damaged archive or a wrong CRC, and Python then exits with a
    // nonzero status, so reading an archive at all already checks its data.
    if (status != 0)
        throw std::runtime_error("the zipfile reader refused " + zip.string() + ": " + output);

    Archive archive;
    std::istringstream lines(output);
    std::string word, hexComment;
    lines >> word >> hexComment;
    archive.comment = fromHex(hexComment);
    std::string hexName;
    while (lines >> hexName) {
        ArchiveEntry e;
        e.name = fromHex(hexName);
        // The order here must match the fields list in readerScript exactly; the values carry no
        // labels, so a swapped pair would be read without complaint.
        lines >> e.method >> e.flags >> e.localVersionNeeded >> e.centralVersionNeeded >> e.createSystem >>
            e.externalAttributes >> e.crc >> e.size >> e.compressedSize >> e.localCrc >>
            e.localCompressedSize >> e.localSize >> e.localExtra >> e.centralExtra;
        e.dateTime.resize(6);
        for (int& field : e.dateTime)
            lines >> field;
        std::string hexData;
        lines >> hexData;
        e.data = fromHex(hexData);
        archive.entries.push_back(e);
    }
    return archive;
}

// Uses lstat, so a link yields its own mode and not its target's. The result holds the file type
// bits as well as the permissions.
mode_t modeOf(const fs::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0)
        throw std::runtime_error("cannot stat " + path.string());
    return status.st_mode;
}

/// Everything about a tree that archiving must not change: names, kinds, modes, times and contents.
std::map<std::string, std::string> snapshot(const fs::path& root) {
    std::map<std::string, std::string> result;
    // The walk begins below root, so root's own mode and time are not in the result, and it does
    // not enter folders reached through links.
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        struct stat status {};
        ::lstat(entry.path().c_str(), &status);
        std::string state = std::to_string(status.st_mode) + " " + std::to_string(status.st_mtim.tv_sec) +
                            "." + std::to_string(status.st_mtim.tv_nsec);
        // Contents are read from regular files only; opening a named pipe for reading would wait
        // for a writer.
        if (S_ISREG(status.st_mode))
            state += " " + readFile(entry.path());
        result[entry.path().string()] = state;
    }
    return result;
}

// Compared with the exact set of expected names, this catches a temporary file left beside the
// archive, whatever it is called.
std::set<std::string> workingFolderNames() {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator("."))
        names.insert(entry.path().filename().string());
    return names;
}

/// The order the archive must follow, from the file system's own listing of each folder: the folder, its
/// files, then each subfolder's part in turn.
void expectedOrder(const fs::path& folder, std::vector<std::string>& names) {
    names.push_back(folder.generic_string() + "/");
    std::vector<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(folder)) {
        // is_directory follows links, so a link to a folder would count as a folder here. The test
        // with links therefore compares sets of names and does not use this function.
        if (entry.is_directory())
            folders.push_back(entry.path());
        else
            names.push_back(entry.path().generic_string());
    }
    // Subfolders wait until the whole listing is done, since the listing may mix files and folders
    // in any order while the archive puts a folder's files first.
    for (const auto& sub : folders)
        expectedOrder(sub, names);
}

class ResultArchive : public ::testing::Test {
protected:
    ResultArchive() : working_(dir_.path()) {}

    /// A customer folder like a scan leaves it, plus an operator's notes folder and an empty folder.
    void makeScanFolder(const std::string& customer) {
        fs::create_directories(customer + "/notes/photos");
        fs::create_directories(customer + "/empty");
        for (const char* image : {"1.png", "2.png", "3.png", "4.png"})
            writeFile(customer + "/" + image, std::string("\x89PNG\r\n\x1a\n", 8) + image);
        writeFile(customer + "/" + customer + ".csv", "horizontal,vertical,Res,Latitude,Longitude\r\n");
        writeFile(customer + "/" + customer + ".pdf", "%PDF-1.3\n");
        writeFile(customer + "/notes/site.txt", "dry ground");
        // 70,000 bytes do not fit in one 64 KiB block, so a copy in blocks of that size or smaller
        // needs more than one round.
        writeFile(customer + "/notes/photos/a.jpg", std::string(70000, '\x7f'));
        // Set explicitly because the umask shapes the modes of newly made files; the attribute
        // test expects exactly these two values.
        fs::permissions(customer + "/notes/site.txt", fs::perms(0640));
        fs::permissions(customer + "/notes", fs::perms(0750));
    }

    // Members are built in this order and destroyed in reverse: working_ needs the path of dir_,
    // and it is gone before dir_ is destroyed.
    testing::TempDir dir_;
    testing::WorkingFolder working_;
};

TEST_F(ResultArchive, EntriesFollowTheTreeTopDownWithEachFoldersFilesBeforeItsSubfolders) {
    makeScanFolder("Acme");
    const auto before = snapshot("Acme");
    zipCustomerFolder("Acme");

    std::vector<std::string> expected;
    expectedOrder("Acme", expected);
    EXPECT_EQ(readArchive("Acme.zip").names(), expected);
    // Four folders (Acme, notes, photos, empty) and eight files. The count guards against a
    // listing that comes out short in the same way on both sides.
    EXPECT_EQ(expected.size(), 12u);
    EXPECT_EQ(snapshot("Acme"), before);
    EXPECT_EQ(workingFolderNames(), (std::set<std::string>{"Acme", "Acme.zip"}));
}

TEST_F(ResultArchive, EveryEntryIsStoredWithCrcSizesAndAttributesInTheClassicHeaders) {
    makeScanFolder("Acme");
    zipCustomerFolder("Acme");
    const Archive archive = readArchive("Acme.zip");

    EXPECT_EQ(archive.comment, "");
    for (const auto& e : archive.entries) {
        SCOPED_TRACE(e.name);
        const bool folder = e.name.back() == '/';
        EXPECT_EQ(e.method, 0);
        EXPECT_EQ(e.flags & 0x8, 0) << "data descriptor flag";
        EXPECT_EQ(e.flags & 0x1, 0) << "encryption flag";
        EXPECT_EQ(e.localVersionNeeded, 20);
        EXPECT_EQ(e.centralVersionNeeded, 20);
        // 3 stands for Unix as the creating system; it tells readers that the upper 16 bits of the
        // external attributes hold a Unix mode.
        EXPECT_EQ(e.createSystem, 3);
        // Nine bytes are a 2-byte tag, a 2-byte length, one byte of flags and a 4-byte
        // modification time. Any further extra field would raise the number.
        EXPECT_EQ(e.localExtra, 9) << "the extended timestamp alone";
        EXPECT_EQ(e.centralExtra, 9) << "the extended timestamp alone";
        EXPECT_EQ(e.localCrc, e.crc);
        EXPECT_EQ(e.localSize, e.size);
        EXPECT_EQ(e.localCompressedSize, e.size);
        EXPECT_EQ(e.compressedSize, e.size);
        EXPECT_EQ(e.externalAttributes >> 16, modeOf(e.name));
        // 0x10 is the MS-DOS folder attribute in the low byte, kept alongside the Unix mode for
        // readers that know only the former.
        EXPECT_EQ((e.externalAttributes & 0x10) != 0, folder);
        if (folder) {
            EXPECT_EQ(e.size, 0u);
            EXPECT_EQ(e.crc, 0u);
        } else {
            EXPECT_EQ(e.data, readFile(e.name));
        }
    }
    EXPECT_EQ(archive.at("Acme/notes/site.txt").externalAttributes >> 16, S_IFREG | 0640u);
    EXPECT_EQ(archive.at("Acme/notes/").externalAttributes >> 16, S_IFDIR | 0750u);
}

TEST_F(ResultArchive, TimesAreLocalModificationTimesInTwoSecondSteps) {
    struct Case {
        std::time_t mtime;
        std::vector<int> expected;
    };
    // MS-DOS times count seconds in steps of two, so 10:20:31 is expected as 10:20:30. A time
    // before 1980 cannot be expressed and is expected as the earliest date, at midnight.
    const Case cases[] = {
        {1623732631, {2021, 6, 15, 10, 20, 30}}, // 04:50:31 UTC is 10:20:31 at UTC+05:30
        {162907200, {1980, 1, 1, 0, 0, 0}},      // 1975 is before the first MS-DOS date
    };
    // Copied into a string because the pointer from getenv may no longer be valid after setenv. An
    // unset TZ is remembered as nullopt, so that it can be unset again and not left empty.
    const std::optional<std::string> previousZone =
        std::getenv("TZ") ? std::optional<std::string>(std::getenv("TZ")) : std::nullopt;
    ::setenv("TZ", "XST-05:30", 1);
    ::tzset();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mtime);
        fs::create_directories("Acme");
        writeFile("Acme/data.csv", "x");
        // The folder's time is set after the file's, since creating the file changes the folder's
        // time. The archive is written next to Acme, not inside it, and so leaves both times
        // alone.
        const timespec times[2] = {{c.mtime, 0}, {c.mtime, 0}};
        ::utimensat(AT_FDCWD, "Acme/data.csv", times, 0);
        ::utimensat(AT_FDCWD, "Acme", times, 0);
        zipCustomerFolder("Acme");
        const Archive archive = readArchive("Acme.zip");
        EXPECT_EQ(archive.at("Acme/").dateTime, c.expected);
        EXPECT_EQ(archive.at("Acme/data.csv").dateTime, c.expected);
    }
    if (previousZone)
        ::setenv("TZ", previousZone->c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

/// What `zipinfo -v` says of the archive, run in the time zone `zone`.
std::string zipinfoVerbose(const fs::path& zip, const char* zone) {
    // The zone is set for the child process alone; the zone in which the test archives stays as it
    // is.
    const std::string command =
        std::string("TZ=") + zone + " zipinfo -v '" + fs::absolute(zip).string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        throw std::runtime_error("cannot run zipinfo");
    std::string output;
    char buffer[4096];
    while (const std::size_t count = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, count);
    EXPECT_EQ(::pclose(pipe), 0) << output;
    return output;
}

TEST_F(ResultArchive, EveryEntryAlsoCarriesItsTimeInUtc) {
    // 2021-06-15 04:50:31 UTC, archived in Tokyo and in Los Angeles: the MS-DOS times differ, the UTC time
    // that zipinfo reads from the extended timestamp is the same.
    const std::time_t mtime = 1623732631;
    const std::optional<std::string> previousZone =
        std::getenv("TZ") ? std::optional<std::string>(std::getenv("TZ")) : std::nullopt;
    // For the same moment the local time is 13:50:31 on 15 June in Tokyo and 21:50:31 on 14 June
    // in Los Angeles. POSIX zone strings count westward, hence "JST-9" for nine hours ahead of
    // UTC.
    for (const char* zone : {"JST-9", "PST8PDT,M3.2.0,M11.1.0"}) {
        SCOPED_TRACE(zone);
        ::setenv("TZ", zone, 1);
        ::tzset();
        fs::create_directories("Acme");
        writeFile("Acme/data.csv", "x");
        const timespec times[2] = {{mtime, 0}, {mtime, 0}};
        ::utimensat(AT_FDCWD, "Acme/data.csv", times, 0);
        ::utimensat(AT_FDCWD, "Acme", times, 0);
        zipCustomerFolder("Acme");
        const std::string info = zipinfoVerbose("Acme.zip", "UTC");
        std::size_t count = 0;
        // Each match moves the search on by one character, so the next find cannot return the same
        // place again.
        for (std::size_t at = 0;
             (at = info.find("file last modified on (UT extra field modtime): 2021 Jun 15 04:50:31 UTC\n",
                             at)) != std::string::npos;
             ++at)
            ++count;
        EXPECT_EQ(count, 2u) << info; // the folder and the file
    }
    if (previousZone)
        ::setenv("TZ", previousZone->c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

TEST_F(ResultArchive, Utf8FlagIsSetExactlyOnNamesOutsideAscii) {
    fs::create_directories("Acme/Größe");
    writeFile("Acme/plain.txt", "a");
    writeFile("Acme/ñandú.csv", "b");
    fs::create_directories("Müller");
    writeFile("Müller/plain.txt", "c");
    zipCustomerFolder("Acme");
    zipCustomerFolder("Müller");

    struct Case {
        const char* archive;
        const char* name;
        bool utf8;
    };
    // The flag depends on the whole stored path: plain.txt is ASCII, yet below Müller its entry
    // needs the flag.
    const Case cases[] = {
        {"Acme.zip", "Acme/", false},         {"Acme.zip", "Acme/plain.txt", false},
        {"Acme.zip", "Acme/ñandú.csv", true}, {"Acme.zip", "Acme/Größe/", true},
        {"Müller.zip", "Müller/", true},      {"Müller.zip", "Müller/plain.txt", true},
    };
    std::map<std::string, Archive> archives{{"Acme.zip", readArchive("Acme.zip")},
                                            {"Müller.zip", readArchive("Müller.zip")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 0x800 is bit 11 of the general purpose flags, which declares the name to be UTF-8.
        EXPECT_EQ((archives.at(c.archive).at(c.name).flags & 0x800) != 0, c.utf8);
    }
    EXPECT_EQ(archives.at("Acme.zip").entries.size(), 4u);
    EXPECT_EQ(archives.at("Müller.zip").entries.size(), 2u);
}

TEST_F(ResultArchive, ANewArchiveReplacesTheOldOneAndKeepsNoEntryOnlyTheOldOneHad) {
    makeScanFolder("Acme");
    zipCustomerFolder("Acme");
    // Makes sure the first archive really held this entry; otherwise its absence from the second
    // would prove nothing.
    ASSERT_EQ(readArchive("Acme.zip").at("Acme/notes/site.txt").data, "dry ground");

    fs::remove_all("Acme/notes");
    writeFile("Acme/1.png", "redrawn");
    writeFile("Acme/late.txt", "added by the operator");
    zipCustomerFolder("Acme");

    const Archive archive = readArchive("Acme.zip");
    std::vector<std::string> expected;
    expectedOrder("Acme", expected);
    EXPECT_EQ(archive.names(), expected);
    EXPECT_EQ(archive.at("Acme/1.png").data, "redrawn");
    EXPECT_EQ(archive.at("Acme/late.txt").data, "added by the operator");
    EXPECT_EQ(workingFolderNames(), (std::set<std::string>{"Acme", "Acme.zip"}));
}

TEST_F(ResultArchive, LinksAreStoredAsLinksAndOtherSpecialFilesAreSkipped) {
    fs::create_directories("outside/secrets");
    writeFile("outside/secret.txt", "not for the archive");
    writeFile("outside/secrets/key.txt", "nor this");
    fs::create_directories("Acme");
    writeFile("Acme/Acme.csv", "data");
    fs::create_symlink("../outside/secret.txt", "Acme/to-file");
    fs::create_symlink("../outside/secrets", "Acme/to-folder");
    ASSERT_EQ(::mkfifo("Acme/pipe", 0600), 0);
    zipCustomerFolder("Acme");

    const Archive archive = readArchive("Acme.zip");
    const std::vector<std::string> names = archive.names();
    // A link's entry name has no closing slash even when it points to a folder, and nothing below
    // that folder appears. The pipe has no entry at all.
    EXPECT_EQ((std::set<std::string>{names.begin(), names.end()}),
              (std::set<std::string>{"Acme/", "Acme/Acme.csv", "Acme/to-file", "Acme/to-folder"}));
    // The data of a link entry are its target path as text, relative to the link's own folder, and
    // not the contents of the target.
    EXPECT_EQ(archive.at("Acme/to-file").data, "../outside/secret.txt");
    EXPECT_EQ(archive.at("Acme/to-folder").data, "../outside/secrets");
    EXPECT_TRUE(S_ISLNK(archive.at("Acme/to-file").externalAttributes >> 16));
    EXPECT_TRUE(S_ISLNK(archive.at("Acme/to-folder").externalAttributes >> 16));
}

TEST_F(ResultArchive, AFolderInTheArchivesPlaceFailsAndLeavesEverythingAsItWas) {
    makeScanFolder("Acme");
    fs::create_directories("Acme.zip");
    writeFile("Acme.zip/keep.txt", "kept");
    const auto before = snapshot(".");

    EXPECT_THROW(zipCustomerFolder("Acme"), std::runtime_error);
    EXPECT_EQ(snapshot("."), before);
}

TEST_F(ResultArchive, AFailureWhileWalkingKeepsTheEarlierArchiveAndLeavesNoPartialFile) {
    makeScanFolder("Acme");
    zipCustomerFolder("Acme");
    const std::string earlier = readFile("Acme.zip");
    // The bytes \xe9 are é in Latin-1 but do not form valid UTF-8 here. The name lies inside a
    // subfolder, so the walk meets it only after the archive has been started.
    writeFile("Acme/notes/latin1-\xe9t\xe9.txt", "a name that is not UTF-8");
    const auto before = snapshot("Acme");

    EXPECT_THROW(zipCustomerFolder("Acme"), std::runtime_error);
    EXPECT_EQ(readFile("Acme.zip"), earlier);
    EXPECT_EQ(snapshot("Acme"), before);
    // Exactly these two names: neither a half-written archive nor a temporary file may remain
    // after the exception.
    EXPECT_EQ(workingFolderNames(), (std::set<std::string>{"Acme", "Acme.zip"}));
}

TEST_F(ResultArchive, IsNoMoreOpenThanItsFolderAndKeepsTheModeOfTheArchiveItReplaces) {
    makeScanFolder("Acme");
    writeFile("Acme/contract.pdf", "%PDF-1.4 private");
    fs::permissions("Acme/contract.pdf", fs::perms(0600));
    fs::permissions("Acme", fs::perms(0700));
    // Fixes the umask so that the expected modes do not depend on the shell that runs the tests.
    // With 022 an ordinary new file would be 0644, which differs from the 0600 expected next.
    const mode_t mask = ::umask(022);
    zipCustomerFolder("Acme");
    EXPECT_EQ(modeOf("Acme.zip") & 0777, 0600u) << "a new archive of a private folder";

    fs::permissions("Acme", fs::perms(0755));
    fs::permissions("Acme.zip", fs::perms(0640));
    zipCustomerFolder("Acme");
    // The old archive's 0640 is kept although the folder, now 0755, would allow more.
    EXPECT_EQ(modeOf("Acme.zip") & 0777, 0640u) << "the replaced archive's mode";

    fs::permissions("Acme", fs::perms(0700));
    fs::permissions("Acme.zip", fs::perms(0644));
    zipCustomerFolder("Acme");
    ::umask(mask);
    // The folder's mode limits the one taken over: 0644 cut down to the bits of 0700 leaves 0600.
    EXPECT_EQ(modeOf("Acme.zip") & 0777, 0600u) << "an open earlier archive of a folder made private";
    EXPECT_EQ(readArchive("Acme.zip").at("Acme/contract.pdf").data, "%PDF-1.4 private");
}

// About half a kilobyte of stack per level would overflow a 1 MiB stack: the walk must not recurse.
TEST_F(ResultArchive, ADeepTreeIsArchivedOnASmallStack) {
    // The deepest folder's path has 4 + 2 * 2040 = 4084 characters, and "/f" makes 4086, below the
    // 4096 of PATH_MAX.
    constexpr int depth = 2040; // "Acme" and 2040 times "/d" stay within PATH_MAX
    std::string deepest = "Acme";
    ASSERT_EQ(::mkdir(deepest.c_str(), 0755), 0);
    for (int level = 0; level < depth; ++level) {
        deepest += "/d";
        ASSERT_EQ(::mkdir(deepest.c_str(), 0755), 0) << "level " << level << ": " << std::strerror(errno);
    }
    writeFile(deepest + "/f", "at the bottom");

    pthread_attr_t attributes;
    ASSERT_EQ(::pthread_attr_init(&attributes), 0);
    ASSERT_EQ(::pthread_attr_setstacksize(&attributes, 1 << 20), 0);
    struct Outcome {
        // Starts as a failure, so only a call that returned normally, and thus cleared the text,
        // counts as success.
        std::string failure = "did not run";
    } outcome;
    pthread_t thread;
    ASSERT_EQ(::pthread_create(
                  &thread, &attributes,
                  [](void* result) -> void* {
                      auto& outcome = *static_cast<Outcome*>(result);
                      // An exception that leaves a thread's function ends the whole process, so
                      // the error is carried out as text and checked after the join.
                      try {
                          zipCustomerFolder("Acme");
                          outcome.failure.clear();
                      } catch (const std::exception& error) {
                          outcome.failure = error.what();
                      }
                      return nullptr;
                  },
                  &outcome),
              0);
    ::pthread_join(thread, nullptr);
    ::pthread_attr_destroy(&attributes);

    ASSERT_EQ(outcome.failure, "");
    // Read from the end-of-central-directory record (the archive has no comment) rather than by the
    // reader script, which takes seconds over 2,042 names of up to 4 KiB.
    const std::string bytes = readFile("Acme.zip");
    // Without a comment the end record is exactly the last 22 bytes. The check must come first, as
    // the unsigned subtraction below would wrap around on a shorter file.
    ASSERT_GE(bytes.size(), 22u);
    const std::string_view end = std::string_view(bytes).substr(bytes.size() - 22);
    ASSERT_EQ(end.substr(0, 4), std::string_view("PK\x05\x06", 4));
    // The total number of entries is a little-endian 16-bit value at offset 10: 2042 is stored as
    // FA 07, and 0xFA | 0x07 << 8 gives 2042 again.
    const auto entries = static_cast<unsigned char>(end[10]) | static_cast<unsigned char>(end[11]) << 8;
    // The 2040 nested folders, plus Acme itself and the file at the bottom.
    EXPECT_EQ(entries, depth + 2);
    // The bottom file's local header: its name, the 9-byte extended timestamp, then its data.
    const std::size_t name = bytes.find(deepest + "/f");
    ASSERT_NE(name, std::string::npos) << "the bottom file's local header is missing";
    // The 2 skips "/f", the 9 the timestamp field, and 13 is the length of the expected text. This
    // first match is the local header, since the central directory follows all the data.
    EXPECT_EQ(bytes.substr(name + deepest.size() + 2 + 9, 13), "at the bottom")
        << "the bottom file's data are missing";
    // Removed level by level under relative names: the whole path of the bottom folder would be too long.
    fs::remove(deepest + "/f");
    // Each round removes the now empty innermost folder and then cuts "/d" off the path, until
    // only Acme is left.
    for (; deepest != "Acme"; deepest.resize(deepest.size() - 2))
        fs::remove(deepest);
}

TEST_F(ResultArchive, NamesThatAreNotACleanRelativeFolderNameAreRefused) {
    fs::create_directories("Acme/sub");
    // Several of these, such as "Acme/" and "Acme//sub", do lead to an existing folder, so the
    // refusal has to come from the form of the name and not from a failed lookup.
    for (const char* name : {"", "/Acme", "Acme/", "./Acme", "Acme/../Acme", "../Acme", "Acme//sub"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(zipCustomerFolder(name), std::runtime_error);
    }
    EXPECT_EQ(workingFolderNames(), (std::set<std::string>{"Acme"}));
    // The name is well formed but no such folder exists; the call must fail without leaving an
    // empty archive behind.
    EXPECT_THROW(zipCustomerFolder("Missing"), std::runtime_error);
    EXPECT_FALSE(fs::exists("Missing.zip"));
}

} // namespace
} // namespace survey
