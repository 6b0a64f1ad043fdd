/*
 * Runs the file helpers against real folders and compares the error text and what is left on disk.
 * Most tests walk a table: each row puts a starting state into a temporary folder, calls the
 * helper and looks at the result. Some rows put a link, a pipe or a folder where the helper
 * expects its own file, and then check that nothing behind it was touched. Tests that need POSIX
 * modes, links, mounts or owners are built only outside Windows, and two of them skip themselves
 * when the process lacks the privilege.
 */
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/file_system.h"
#include "core/utf8_path.h"
#include "support/file_bytes.h"
#ifndef _WIN32
#include "support/small_disk.h"
#endif
#include "support/temp_dir.h"

namespace survey {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::writeFile;

// A set, because directory_iterator gives entries in no fixed order. Names that begin with a dot
// are included, so a forgotten temporary file shows up in the comparisons.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// One table for every platform: a name refused here is refused on Linux too, so that an archive made
// anywhere unpacks on Windows.
TEST(WindowsNames, TheReservedCharactersTrailingDotsAndBlanksAndDeviceNamesAreRefused) {
    struct Case {
        std::string name;
        const char* problem; // part of the answer; nullptr when the name is accepted
    };
    // The accepted names are near misses: Conrad and CONSOLE.txt only begin like a device, COM10
    // has two digits and LPT0 has the digit 0. Byte positions count from 1, so '<' in "a<b" is
    // byte 2. The name with a NUL is built with its length of 8; without it the string would end
    // at "nul" and get the device answer instead. A superscript one counts as a device digit too.
    const Case cases[] = {
        {"Acme", nullptr},
        {"Acme Ltd.x", nullptr},
        {"Conrad", nullptr},
        {"COM10", nullptr},
        {"LPT0", nullptr},
        {"CONSOLE.txt", nullptr},
        {".acme", nullptr},
        {"Zo\u00EB", nullptr},
        {"a<b", "holds '<' (byte 2), which Windows cannot hold in a folder name"},
        {"a>b", "'>'"},
        {"A:B", "holds ':' (byte 2)"},
        {"say \"hi\"", "'\"'"},
        {"a/b", "'/'"},
        {"back\\slash", "'\\'"},
        {"a|b", "'|'"},
        {"Q?x", "holds '?'"},
        {"a*", "'*'"},
        {"tab\tname", "the control character U+0009 (byte 4)"},
        {std::string("nul\0byte", 8), "the control character U+0000"},
        {"del\x7f", "U+007F"},
        {"Trail.", "ends in a dot"},
        {"Acme..", "ends in a dot"},
        {"Trail ", "ends in a blank"},
        {" ", "ends in a blank"},
        {"CON", "Windows cannot hold a folder named CON"},
        {"con", "Windows cannot hold a folder named con"},
        {"Prn", "named Prn"},
        {"AUX", "named AUX"},
        {"NUL", "named NUL"},
        {"nul.txt", "begins with the device name nul: Windows cannot hold a folder named nul.txt"},
        {"CON.tar.gz", "device name CON"},
        {"CON .txt", "device name CON"},
        {"COM1", "named COM1"},
        {"com9.log", "device name com9"},
        {"LPT1", "named LPT1"},
        {"lpt9", "named lpt9"},
        {"COM\u00B9", "names a device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<std::string> answer = windowsNameProblem(c.name, "folder");
        if (!c.problem) {
            // The text after << is evaluated only when the check fails, which is when the answer
            // holds a value.
            EXPECT_FALSE(answer.has_value()) << *answer;
        } else {
            // ASSERT leaves the test here, since the next line reads the answer.
            ASSERT_TRUE(answer.has_value());
            EXPECT_NE(answer->find(c.problem), std::string::npos) << *answer;
        }
    }
    // The second argument is the word the message uses for the kind of entry.
    EXPECT_NE(windowsNameProblem("PRN.csv", "file")->find("cannot hold a file named PRN.csv"),
              std::string::npos);
}

TEST(TemporaryNames, HaveTheAgreedFormAndLength) {
    const std::string name = temporaryNameFor("Acme.csv");
    // Searching backwards from position 0 can match only at the very start.
    EXPECT_EQ(name.rfind(".Acme.csv.tmp-", 0), 0u) << name;
    // The extra length is the leading dot, ".tmp-" and six characters: 1 + 5 + 6 = 12.
    EXPECT_EQ(name.size(), std::string("Acme.csv").size() + temporaryNameExtra);
    EXPECT_TRUE(isTemporaryName(name));
    EXPECT_TRUE(isTemporaryName(name, "Acme.csv"));
    // The name asked for must match as a whole; a shorter beginning of it is not enough.
    EXPECT_FALSE(isTemporaryName(name, "Acme.cs"));
    EXPECT_NE(temporaryNameFor("Acme.csv"), name);

    EXPECT_EQ(lockFilePath("work", "Acme"), fs::path("work/.Acme.lock"));

    struct Case {
        const char* name;
        bool temporary;
    };
    // The refused names each miss a part of the form: five or seven characters at the end instead
    // of six, no leading dot, nothing between that dot and ".tmp-", a character other than a
    // letter or digit, or a dot in place of the hyphen.
    const Case cases[] = {
        {".Acme.zip.tmp-a1B2c3", true},  {".x.tmp-000000", true},
        {".Acme.zip.tmp-a1B2c", false},  {".Acme.zip.tmp-a1B2c34", false},
        {"Acme.zip.tmp-a1B2c3", false},  {".tmp-a1B2c3", false},
        {"..tmp-a1B2c3", false},         {".Acme.zip.tmp-a1B2c!", false},
        {".Acme.zip.tmp.a1B2c3", false}, {".Acme.lock", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isTemporaryName(c.name), c.temporary) << c.name;
}

/// What stands at the final name before an AtomicFile writes "new" there.
struct OutputCase {
    const char* what;
    // Runs on the still empty folder, before the AtomicFile is made.
    std::function<void(const fs::path& folder)> plant;
    bool commit;              // false: the file is dropped unfinished
    const char* error;        // part of the expected error text, or nullptr
    std::string finalContent; // what the final name holds afterwards ("" when nothing)
};

TEST(AtomicFile, ReplacesOnlyWhenCompleteAndNeverWritesThroughALink) {
    const OutputCase cases[] = {
        {"nothing there", [](const fs::path&) {}, true, nullptr, "new"},
        {"an earlier file", [](const fs::path& f) { writeFile(f / "out.csv", "earlier"); }, true, nullptr,
         "new"},
        {"an earlier file, dropped unfinished",
         [](const fs::path& f) { writeFile(f / "out.csv", "earlier"); }, false, nullptr, "earlier"},
#ifndef _WIN32 // links need a privilege on Windows
        {"a link to another file",
         [](const fs::path& f) { fs::create_symlink(f.parent_path() / "victim.txt", f / "out.csv"); }, true,
         nullptr, "new"},
        {"a dangling link",
         [](const fs::path& f) { fs::create_symlink(f.parent_path() / "planted.txt", f / "out.csv"); }, true,
         nullptr, "new"},
#endif
        {"a folder", [](const fs::path& f) { fs::create_directory(f / "out.csv"); }, true,
         "cannot write the test file: a folder of that name exists", ""},
    };
    for (const OutputCase& c : cases) {
        SCOPED_TRACE(c.what);
        testing::TempDir dir;
        // The output goes one level below the temporary folder, so the link targets victim.txt and
        // planted.txt lie outside the folder whose names are counted.
        const fs::path folder = dir.path() / "folder";
        fs::create_directory(folder);
        writeFile(dir.path() / "victim.txt", "victim");
        c.plant(folder);
        const std::set<std::string> before = namesIn(folder);
        try {
            // Constructor, writes and commit share one try block, so a row's error may come from
            // any of them. The file is destroyed at the end of that block, before the checks below
            // look for leftovers.
            AtomicFile file(folder / "out.csv", "the test file");
            file.write("ne");
            // Until the commit the final name holds what it held before.
            EXPECT_EQ(namesIn(folder).size(), before.size() + 1);
            file.write("w");
            if (c.commit)
                file.commit();
            // Reached only when nothing was thrown, so a row that expects an error fails here.
            EXPECT_EQ(c.error, nullptr);
        } catch (const std::runtime_error& error) {
            ASSERT_NE(c.error, nullptr) << error.what();
            EXPECT_NE(std::string(error.what()).find(c.error), std::string::npos) << error.what();
        }
        EXPECT_EQ(readFile(dir.path() / "victim.txt"), "victim");
        EXPECT_FALSE(fs::exists(dir.path() / "planted.txt"));
        // Holds for every row, committed, dropped or refused: just the final name is left, and for
        // the last row that is the folder.
        EXPECT_EQ(namesIn(folder), (std::set<std::string>{"out.csv"})) << "a temporary file was left";
        if (!c.finalContent.empty()) {
            // symlink_status does not follow links, so this fails if out.csv is still a link, even
            // one to a regular file.
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder / "out.csv")));
            EXPECT_EQ(readFile(folder / "out.csv"), c.finalContent);
        }
    }
}

#ifndef _WIN32 // POSIX modes
TEST(AtomicFile, NewFilesGetTheModeOrdinaryFilesGet) {
    testing::TempDir dir;
    // Mask 027 turns the usual 0666 into 0640. The mask belongs to the whole process, so it is put
    // back before an assertion can leave the test.
    const mode_t mask = ::umask(027);
    writeFileAtomically(dir.path() / "out.pdf", "pdf", "the report");
    ::umask(mask);
    struct stat status {};
    ASSERT_EQ(::stat((dir.path() / "out.pdf").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
}

TEST(AtomicFile, AReplacedFileKeepsItsModeAndAnAccessLimitClearsBits) {
    struct Case {
        mode_t earlier;            // 0 when no file stands there
        std::uint32_t accessLimit; // 0777 for no limit
        mode_t expected;
    };
    // An earlier file passes on its own mode; with none, 0666 under mask 022 gives 0644. The limit
    // is then applied as an AND: 0644 & 0750 = 0640, and 0644 & 0700 = 0600.
    const Case cases[] = {
        {0600, 0777, 0600}, {0640, 0777, 0640}, {0444 | 0200, 0777, 0644}, {0, 0777, 0644},
        {0, 0700, 0600},    {0, 0750, 0640},    {0644, 0700, 0600},
    };
    for (const Case& c : cases) {
        // std::to_string prints decimal, so mode 0640 appears as 416 in a failure.
        SCOPED_TRACE(std::to_string(c.earlier) + " limited to " + std::to_string(c.accessLimit));
        testing::TempDir dir;
        const fs::path file = dir.path() / "Acme.pdf";
        if (c.earlier != 0) {
            writeFile(file, "earlier");
            // chmod sets the bits exactly, whatever mask was in force when the earlier file was
            // written.
            ASSERT_EQ(::chmod(file.c_str(), c.earlier), 0);
        }
        // Only the constructor runs under this mask. The mode of a new file must be settled there
        // for the rows with 0644 to hold under any mask the process has.
        const mode_t mask = ::umask(022);
        AtomicFile output(file, "the report");
        ::umask(mask);
        output.limitAccess(c.accessLimit);
        output.write("new");
        output.commit();
        struct stat status {};
        ASSERT_EQ(::stat(file.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, c.expected);
        EXPECT_EQ(readFile(file), "new");
    }
}

#endif

TEST(AtomicFile, SeeksBackToPatchEarlierBytes) {
    testing::TempDir dir;
    AtomicFile file(dir.path() / "out.zip", "the archive");
    // Six bytes of header, four dots and four of data put the position at 14; offset 6 is the
    // first dot.
    file.write("header....data");
    EXPECT_EQ(file.position(), 14u);
    file.seek(6);
    file.write("++++");
    // Back to the end, or the next write would land on "data" right after the patch.
    file.seek(14);
    file.write("!");
    file.commit();
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(readFile(dir.path() / "out.zip"), "header++++data!");
}

#ifndef _WIN32 // a tmpfs to fill
TEST(AtomicFile, AFullDiskNamesItsCauseAndKeepsTheEarlierFile) {
    testing::TempDir dir;
    // Declared after dir, so it is destroyed first, while the folder that holds its mount point
    // still exists.
    const testing::SmallDisk disk(dir.path() / "disk", "64k");
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a small tmpfs to fill (" << disk.why() << "); needs CAP_SYS_ADMIN";
    const fs::path file = dir.path() / "disk" / "1.png";
    writeFile(file, "earlier image");
    try {
        AtomicFile output(file, "the image " + file.string());
        // 64 * 4096 bytes are 256 KiB, four times the disk. The failure may show at a write or
        // only at the commit, and either one is caught.
        for (int n = 0; n < 64; ++n)
            output.write(std::string(4096, 'x'));
        output.commit();
        ADD_FAILURE() << "256 KiB fitted on a 64 KiB disk";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "cannot write the image " + file.string() + ": No space left on device");
    }
    // Unwinding has destroyed the AtomicFile by now, so the earlier content and a folder without a
    // temporary file show that the failed attempt cleaned up.
    EXPECT_EQ(readFile(file), "earlier image");
    EXPECT_EQ(namesIn(dir.path() / "disk"), (std::set<std::string>{"1.png"}));
}

#endif

TEST(ExclusiveLock, ASecondLockIsRefusedUntilTheFirstGoes) {
    testing::TempDir dir;
    const fs::path lockFile = dir.path() / ".Acme.lock";
    {
        std::optional<ExclusiveLock> first = ExclusiveLock::tryTake(lockFile);
        ASSERT_TRUE(first.has_value());
        // A lock that is held gives an empty optional and no exception, even within the same
        // process.
        EXPECT_FALSE(ExclusiveLock::tryTake(lockFile).has_value());
        EXPECT_TRUE(ExclusiveLock::tryTake(dir.path() / ".Other.lock").has_value());
        // The lock passes to moved, but first still holds the emptied object. Destroying that one
        // must not release the lock, which the next attempt checks; it goes when moved leaves the
        // block.
        const ExclusiveLock moved = std::move(*first);
        first.reset();
        EXPECT_FALSE(ExclusiveLock::tryTake(lockFile).has_value());
    }
    EXPECT_TRUE(ExclusiveLock::tryTake(lockFile).has_value());
}

#ifndef _WIN32 // links and pipes
TEST(ExclusiveLock, ALinkOrAPipeAsTheLockFileIsRefused) {
    testing::TempDir dir;
    writeFile(dir.path() / "victim.txt", "victim");
    fs::create_symlink(dir.path() / "victim.txt", dir.path() / ".Link.lock");
    // Opening a pipe can block until its other end is opened, so a lock that waits on it would
    // hang this test.
    ASSERT_EQ(::mkfifo((dir.path() / ".Pipe.lock").c_str(), 0600), 0);
    struct Case {
        const char* name;
        const char* error;
    };
    for (const Case& c :
         {Case{".Link.lock", "it is a symbolic link"}, Case{".Pipe.lock", "not a regular file"}}) {
        SCOPED_TRACE(c.name);
        try {
            // Unlike a lock held elsewhere, an unsuitable lock file is reported by an exception.
            ExclusiveLock::tryTake(dir.path() / c.name);
            ADD_FAILURE() << "the lock was taken";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(c.error), std::string::npos) << error.what();
        }
    }
    EXPECT_EQ(readFile(dir.path() / "victim.txt"), "victim");
}

#endif

TEST(StaleTemporaries, OnlyOurTemporaryFilesAreRemoved) {
    testing::TempDir dir;
    const fs::path folder = dir.path();
    for (const char* name : {".Acme.csv.tmp-a1B2c3", ".1.png.tmp-000000", ".Acme.zip.tmp-Zz9Zz9",
                             ".Other.zip.tmp-abcdef", "notes.txt", ".Acme.zip.tmp-short", ".Acme.lock"})
        writeFile(folder / name, "x");
    // A folder whose name has the temporary form; it must survive, as only files are removed.
    fs::create_directory(folder / ".sub.tmp-abcdef");

    // With a name given, only the temporaries of exactly that name go: Acme.csv and Other.zip keep
    // theirs.
    removeStaleTemporaries(folder, "Acme.zip");
    EXPECT_FALSE(fs::exists(folder / ".Acme.zip.tmp-Zz9Zz9"));
    EXPECT_TRUE(fs::exists(folder / ".Other.zip.tmp-abcdef"));
    EXPECT_TRUE(fs::exists(folder / ".Acme.csv.tmp-a1B2c3"));

    // Without a name, the three files left in the temporary form go. The one ending in "short"
    // stays, because that is five characters and not six.
    removeStaleTemporaries(folder);
    EXPECT_EQ(namesIn(folder),
              (std::set<std::string>{"notes.txt", ".Acme.zip.tmp-short", ".Acme.lock", ".sub.tmp-abcdef"}));
}

TEST(OwnFolder, OnlyARealFolderOfTheUserIsAccepted) {
    testing::TempDir dir;
    fs::create_directory(dir.path() / "existing");
    fs::create_directory(dir.path() / "elsewhere");
#ifndef _WIN32
    fs::create_directory_symlink(dir.path() / "elsewhere", dir.path() / "link");
#endif
    writeFile(dir.path() / "plain", "a file");
    struct Case {
        const char* name;
        const char* error; // nullptr: accepted
    };
    // A missing folder is created, but only its last level: a missing parent is an error.
    const Case cases[] = {
        {"missing", nullptr},
        {"existing", nullptr},
        {"plain", "cannot use the folder 'plain': it is not a folder"},
#ifndef _WIN32
        {"link", "cannot use the folder 'link': it is a symbolic link, not a real folder"},
        {"missing-parent/child",
         "cannot create the folder 'missing-parent/child': No such file or directory"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ensureOwnFolder(dir.path() / c.name, std::string("the folder '") + c.name + "'");
            EXPECT_EQ(c.error, nullptr);
            // symlink_status looks at the entry itself, so a link to a folder would not pass.
            EXPECT_TRUE(fs::is_directory(fs::symlink_status(dir.path() / c.name)));
        } catch (const std::runtime_error& error) {
            ASSERT_NE(c.error, nullptr) << error.what();
            EXPECT_EQ(std::string(error.what()), c.error);
        }
    }
    EXPECT_TRUE(fs::is_empty(dir.path() / "elsewhere"));
}

TEST(FolderReading, EntriesAreListedAndReadAsTheyAreUnderTheirUtf8Names) {
    testing::TempDir dir;
    const fs::path folder = dir.path() / pathFromUtf8("M\xc3\xbcller");
    fs::create_directory(folder);
    fs::create_directory(folder / "sub");
    writeFile(folder / "data.csv", "a,b\r\n");
#ifndef _WIN32
    // The target is relative and is expected back below just as it was written, not resolved
    // against the folder.
    fs::create_symlink("data.csv", folder / "link");
#endif

    EXPECT_EQ(listFolder(dir.path()).folders, std::vector<std::string>{"M\xc3\xbcller"});
    const FolderListing listing = listFolder(folder);
    EXPECT_EQ(listing.folders, std::vector<std::string>{"sub"});
    // Compared as a set, so the test does not depend on the order of the listing.
    std::set<std::string> files(listing.files.begin(), listing.files.end());
#ifdef _WIN32
    EXPECT_EQ(files, (std::set<std::string>{"data.csv"}));
#else
    EXPECT_EQ(files, (std::set<std::string>{"data.csv", "link"}));
    EXPECT_EQ(linkTarget(folder / "link", entryInfo(folder / "link")), "data.csv");
    EXPECT_EQ(entryInfo(folder / "link").kind, EntryInfo::Kind::Link);
    EXPECT_THROW(InputFile(folder / "link"), std::runtime_error);
#endif

    EXPECT_EQ(entryInfo(folder).kind, EntryInfo::Kind::Folder);
    // 0170000 masks the file type bits of a Unix mode: 0040000 is a folder, 0100000 a regular
    // file. These checks stand outside the #ifdef, so Windows must report the same bits.
    EXPECT_EQ(entryInfo(folder).mode & 0170000, 0040000u);
    const EntryInfo data = entryInfo(folder / "data.csv");
    EXPECT_EQ(data.kind, EntryInfo::Kind::File);
    EXPECT_EQ(data.mode & 0170000, 0100000u);
    EXPECT_EQ(data.size, 5u);
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // A minute of leeway, as the file's time and the clock are read at different moments and may
    // be rounded differently.
    EXPECT_LE(std::abs(data.modified - now), 60) << "modified " << data.modified << ", now " << now;

    InputFile file(folder / "data.csv");
    EXPECT_EQ(file.info().size, 5u);
    char buffer[16];
    std::string read;
    // The buffer is deliberately offered two bytes at a time: the five bytes come as 2, 2 and 1,
    // and the 0 after them ends the loop.
    while (const std::size_t count = file.read(buffer, 2))
        read.append(buffer, count);
    EXPECT_EQ(read, "a,b\r\n");
    EXPECT_THROW(InputFile(folder / "sub"), std::runtime_error);
    EXPECT_THROW(entryInfo(folder / "missing"), std::runtime_error);
}

#ifndef _WIN32 // POSIX owners
TEST(OwnFolder, AnotherUsersFolderIsRefused) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a folder to another user needs root";
    testing::TempDir dir;
    const fs::path folder = dir.path() / "theirs";
    fs::create_directory(folder);
    // Any uid other than the caller's 0 would do; the message must name the one set here.
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    try {
        ensureOwnFolder(folder, "the customer folder 'theirs'");
        ADD_FAILURE() << "another user's folder was accepted";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "cannot use the customer folder 'theirs': it belongs to another user (uid 65534)");
    }
}

#endif

} // namespace
} // namespace survey
