// The real `survey-form scan` against planted links, protected files, a full disk, a second scan of the same
// customer and kills at random moments: it never writes through a link, never leaves a truncated file under
// a final name and never loses the earlier complete file.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/file_system.h"
#include "support/file_bytes.h"
#include "support/program_run.h"
#include "support/small_disk.h"
#include "support/temp_dir.h"

namespace survey {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::writeFile;

// The uid and gid that chownTree gives the planted tree. The setpriv calls spell the same number
// as text, so the two have to change together, or the unprivileged scan would not own its working
// folder.
constexpr uid_t nobody = 65534;
const std::vector<std::string> finalNames{"Acme/Acme.csv", "Acme/1.png",    "Acme/2.png", "Acme/3.png",
                                          "Acme/4.png",    "Acme/Acme.pdf", "Acme.zip"};

/// Every entry under `root` with its content: file bytes, "<folder>", or "-> target" for a link.
std::map<std::string, std::string> snapshot(const fs::path& root) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(entry.path(), root).generic_string();
        // The link test has to come first: is_directory follows links, so a link to a folder would
        // otherwise be recorded as "<folder>" and lose its target. The iterator does not descend
        // through links either.
        if (entry.is_symlink())
            entries[name] = "-> " + fs::read_symlink(entry.path()).string();
        else if (entry.is_directory())
            entries[name] = "<folder>";
        else
            entries[name] = readFile(entry.path());
    }
    return entries;
}

std::vector<std::string> temporariesUnder(const fs::path& root) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (isTemporaryName(entry.path().filename().string()))
            found.push_back(entry.path().string());
    return found;
}

/// Whether `bytes` is a whole file of the kind its name says, judged by how such a file must end.
bool isComplete(const std::string& name, const std::string& bytes) {
    const auto endsWith = [&](std::string_view tail) { return std::string_view(bytes).ends_with(tail); };
    // 226 line feeds are the header plus 225 data rows. The count catches a file cut exactly at
    // the end of a row, which would still end with CR LF.
    if (name.ends_with(".csv"))
        return bytes.starts_with("horizontal,vertical,Res,Latitude,Longitude\r\n") && endsWith("\r\n") &&
               std::count(bytes.begin(), bytes.end(), '\n') == 226;
    // The last chunk of a PNG holds no data, so its type and checksum are the same 8 bytes in each
    // PNG file, and one that was cut short lacks them.
    if (name.ends_with(".png"))
        return bytes.starts_with("\x89PNG\r\n\x1a\n") &&
               endsWith(std::string_view("IEND\xae\x42\x60\x82", 8));
    // Line ends may follow %%EOF, so the marker is looked for in the last 32 bytes: from offset
    // 968 in a file of 1000. std::min keeps the subtraction from wrapping around for a shorter
    // file, which is searched from offset 0.
    if (name.ends_with(".pdf"))
        return bytes.starts_with("%PDF-") &&
               bytes.find("%%EOF", bytes.size() - std::min<std::size_t>(bytes.size(), 32)) !=
                   std::string::npos;
    // Without a comment that record is 22 bytes long, so it must start exactly 22 bytes before the
    // end. The size test comes first because the subtraction would wrap around for a shorter file
    // and compare would throw.
    if (name.ends_with(".zip")) // the end-of-central-directory record, no comment
        return bytes.starts_with("PK\x03\x04") && bytes.size() >= 22 &&
               bytes.compare(bytes.size() - 22, 4, "PK\x05\x06") == 0;
    return false;
}

void expectCompleteScanFiles(const fs::path& work) {
    for (const std::string& name : finalNames) {
        // symlink_status looks at the entry itself; with fs::status a link to a whole file
        // elsewhere would pass as a regular file.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(work / name))) << name << " is not a regular file";
        EXPECT_TRUE(isComplete(name, readFile(work / name))) << name << " is not complete";
    }
}

/// A settings file for the simulated unit with a wait of `joinPauseMs` after joining its network.
fs::path settingsWithJoinPause(const fs::path& root, int joinPauseMs) {
    const fs::path file = root / "settings.ini";
    writeFile(file, "[unit]\nbackend=simulated\ndisconnect_pause_ms=0\njoin_pause_ms=" +
                        std::to_string(joinPauseMs) +
                        "\n[links]\nmap_base=https://maps.example.com\nmaker_url=https://www.example.com\n");
    return file;
}

/// How a scan is started: as it is, as the unprivileged user 65534, or under a file-size limit of 100 KiB.
enum class Launch { Plain, Unprivileged, FileSizeLimit };

/// A scan of Acme at depth 300 in root/work, started but not waited for.
void startScan(QProcess& process, const fs::path& root, QStringList arguments,
               Launch launch = Launch::Plain) {
    fs::create_directories(root / "config");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString((root / "config").string()));
    environment.insert("HOME", QString::fromStdString(root.string()));
    process.setProcessEnvironment(environment);
    // The scan's output lands here. The caller has to create this folder first: only config is
    // made above, and QProcess cannot start a program in a folder that does not exist.
    process.setWorkingDirectory(QString::fromStdString((root / "work").string()));
    arguments = QStringList{"scan", "--customer", "Acme", "--depth", "300"} + arguments;
    // bash -c takes its first extra argument as $0 and the rest as $@, so the arguments pass
    // through without being quoted again. exec puts the program in place of the shell, so the exit
    // status or the ending signal is the program's own.
    if (launch == Launch::FileSizeLimit) {
        // bash counts the limit in KiB.
        process.start("bash",
                      QStringList{"-c", "ulimit -f 100 && exec \"$0\" \"$@\"", SURVEY_FORM_EXECUTABLE} +
                          arguments);
    } else if (launch == Launch::Unprivileged) {
        // --clear-groups drops root's supplementary groups, which could otherwise still open files
        // to the new user. setpriv then becomes the program, so the exit code is that of
        // survey-form.
        process.start("setpriv", QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", "--",
                                             SURVEY_FORM_EXECUTABLE} +
                                     arguments);
    } else {
        process.start(SURVEY_FORM_EXECUTABLE, arguments);
    }
}

testing::ProgramRun runScan(const fs::path& root, const QStringList& arguments = {},
                            Launch launch = Launch::Plain) {
    QProcess process;
    startScan(process, root, arguments, launch);
    const bool finished = process.waitForFinished(120000);
    EXPECT_TRUE(finished) << "survey-form did not finish";
    testing::ProgramRun run;
    // The status is set after a normal exit only; a scan ended by a signal or still running at the
    // time limit keeps the value a new ProgramRun starts with.
    if (finished && process.exitStatus() == QProcess::NormalExit)
        run.status = process.exitCode();
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

/// Why the program cannot be run as an unprivileged user here, or "" when it can.
std::string whyNotUnprivileged() {
    if (::geteuid() != 0)
        return "the tests do not run as root, so they cannot switch to another user";
    if (QStandardPaths::findExecutable("setpriv").isEmpty())
        return "setpriv (util-linux) is not installed";
    QProcess probe;
    probe.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", "--", SURVEY_FORM_EXECUTABLE,
                            "--version"});
    if (!probe.waitForFinished(60000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        return "user 65534 cannot run " SURVEY_FORM_EXECUTABLE " (a folder on its path is closed to others)";
    return "";
}

void chownTree(const fs::path& root, uid_t user) {
    // lchown changes a link itself and not its target. The root needs a call of its own because
    // the iterator yields what lies below it, not the folder it was given.
    ASSERT_EQ(::lchown(root.c_str(), user, user), 0);
    for (const auto& entry : fs::recursive_directory_iterator(root))
        ASSERT_EQ(::lchown(entry.path().c_str(), user, user), 0) << entry.path();
}

/// The files of an earlier scan, each holding a short text of its own.
void plantEarlierScan(const fs::path& work) {
    fs::create_directories(work / "Acme");
    for (const std::string& name : finalNames)
        writeFile(work / name, "earlier " + name);
}

// One way to disturb a scan and what must come of it. plant runs once the folders exist and before
// the scan starts; `replaced` lists the files that are expected to differ afterwards.
struct FaultCase {
    const char* name;
    std::function<void(const fs::path& work, const fs::path& outside)> plant;
    int status;
    const char* error;                      // part of the failure text; nullptr for a scan that succeeds
    std::vector<std::string> replaced = {}; // files the scan completes before it fails
};

TEST(FieldSafety, PlantedLinksAreReplacedOrRefusedNeverWrittenThrough) {
    // Builds a plant step that puts a link to victim.txt at the given name. Acme is created first
    // because a link at Acme/1.png needs its folder to exist.
    const auto linkAt = [](const char* name) {
        return [name](const fs::path& work, const fs::path& outside) {
            fs::create_directories(work / "Acme");
            fs::create_symlink(outside / "victim.txt", work / name);
        };
    };
    // Two outcomes are expected: a link in the place of an output file gives way to a real file
    // and the scan succeeds, while a link in the place of the customer folder or the lock file
    // ends the scan with status 1.
    const FaultCase cases[] = {
        {"the customer folder is a link to a private folder",
         [](const fs::path& work, const fs::path& outside) {
             fs::create_directory_symlink(outside / "private", work / "Acme");
         },
         1, "cannot use the customer folder 'Acme': it is a symbolic link, not a real folder"},
        {"the data file is a link", linkAt("Acme/Acme.csv"), 0, nullptr},
        {"1.png is a link", linkAt("Acme/1.png"), 0, nullptr},
        {"the report is a link", linkAt("Acme/Acme.pdf"), 0, nullptr},
        {"the archive is a link", linkAt("Acme.zip"), 0, nullptr},
        {"the lock file is a link", linkAt(".Acme.lock"), 1,
         "cannot use the lock file .Acme.lock: it is a symbolic link"},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        const fs::path work = dir.path() / "work";
        const fs::path outside = dir.path() / "outside";
        fs::create_directories(work);
        fs::create_directories(outside / "private");
        writeFile(outside / "victim.txt", "another user's file");
        writeFile(outside / "private" / "secret.txt", "private");
        c.plant(work, outside);
        // Taken after planting, so the comparison covers the scan alone. A file written through
        // the folder link would appear as a new key under private, and a write through a file link
        // as changed bytes of victim.txt.
        const auto outsideBefore = snapshot(outside);

        const testing::ProgramRun run = runScan(dir.path(), {"--seed", "1"});

        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(snapshot(outside), outsideBefore) << "a file outside the working folder changed";
        if (c.error) {
            EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
            EXPECT_FALSE(fs::exists(fs::symlink_status(work / "Acme.zip")));
        } else {
            expectCompleteScanFiles(work);
        }
    }
}

TEST(FieldSafety, ProtectedFilesAndFoldersStopTheScanAndStayAsTheyWere) {
    if (const std::string why = whyNotUnprivileged(); !why.empty())
        GTEST_SKIP() << "permission cases need an unprivileged user (root ignores permissions): " << why;
    const FaultCase cases[] = {
        {"read-only customer folder",
         [](const fs::path& work, const fs::path&) { fs::permissions(work / "Acme", fs::perms(0555)); }, 1,
         "cannot write the profile data file Acme/Acme.csv: Permission denied"},
        {"read-only earlier report",
         [](const fs::path& work, const fs::path&) {
             // Just the file is read-only here. Its folder would still let the user put another
             // file in its place by a rename, so this case holds the scan to respecting the mode
             // of the earlier report.
             fs::permissions(work / "Acme/Acme.pdf", fs::perms(0444));
         },
         1,
         "cannot write the report Acme/Acme.pdf: Permission denied",
         {"Acme/Acme.csv", "Acme/1.png", "Acme/2.png", "Acme/3.png", "Acme/4.png"}},
        {"read-only working folder",
         [](const fs::path& work, const fs::path&) { fs::permissions(work, fs::perms(0555)); }, 1,
         "cannot use the lock file .Acme.lock: Permission denied"},
        {"customer folder of another user, open to all",
         [](const fs::path& work, const fs::path&) {
             // Mode 0777 lets the user write here, so it is the owner alone that must stop the
             // scan.
             ASSERT_EQ(::chown((work / "Acme").c_str(), 0, 0), 0);
             fs::permissions(work / "Acme", fs::perms(0777));
         },
         1, "cannot use the customer folder 'Acme': it belongs to another user (uid 0)"},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        const fs::path work = dir.path() / "work";
        // The order matters: the whole tree goes to the unprivileged user first, and plant then
        // takes something away, such as giving Acme back to root. The other way round, chownTree
        // would undo that case.
        plantEarlierScan(work);
        chownTree(work, nobody);
        c.plant(work, dir.path());
        auto before = snapshot(work);

        const testing::ProgramRun run = runScan(dir.path(), {"--seed", "1"}, Launch::Unprivileged);

        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
        auto after = snapshot(work);
        after.erase(".Acme.lock");
        // Replaced files are checked for completeness and taken out of both maps. The rest must
        // match exactly, so a leftover temporary file would fail the comparison as an additional
        // key.
        for (const std::string& name : c.replaced) {
            EXPECT_TRUE(isComplete(name, after.at(name))) << name;
            before.erase(name);
            after.erase(name);
        }
        EXPECT_EQ(after, before);
    }
}

TEST(FieldSafety, AFullDiskNamesItsCauseAndKeepsTheEarlierFile) {
    struct Case {
        const char* file;  // the file the disk fills up at
        const char* error; // the whole failure line's cause part
        std::function<std::uint64_t(const std::map<std::string, std::uint64_t>&)> room;
    };
    const auto largest = [](const std::map<std::string, std::uint64_t>& sizes,
                            std::vector<std::string> names) {
        std::uint64_t most = 0;
        for (const std::string& name : names)
            most = std::max(most, sizes.at(name));
        return most;
    };
    // The earlier file stays until its successor is whole, so the disk needs room for one more
    // copy at a time. The room is the largest of the files before c.file plus 16384 bytes. With
    // images up to 60000 bytes and a report of 300000, that is 76384: the images fit and the
    // report does not. The archive case measures the report alone, which the first case requires
    // to be larger than the data file and the images.
    const Case cases[] = {
        {"Acme/Acme.pdf", "cannot write the report Acme/Acme.pdf: No space left on device",
         [&](const auto& sizes) {
             return largest(sizes,
                            {"Acme/Acme.csv", "Acme/1.png", "Acme/2.png", "Acme/3.png", "Acme/4.png"}) +
                    16384;
         }},
        {"Acme.zip", "cannot write the archive 'Acme.zip': No space left on device",
         [&](const auto& sizes) { return largest(sizes, {"Acme/Acme.pdf"}) + 16384; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        testing::TempDir dir;
        const testing::SmallDisk disk(dir.path() / "work", "8m");
        if (!disk.mounted())
            GTEST_SKIP() << "cannot mount a small tmpfs to fill (" << disk.why() << "); needs CAP_SYS_ADMIN";
        // This run, on the still roomy disk, supplies both the earlier files and the sizes from
        // which the room is worked out. The second run uses the same seed so that those sizes hold
        // for what it writes.
        ASSERT_EQ(runScan(dir.path(), {"--seed", "5"}).status, 0);
        std::map<std::string, std::uint64_t> sizes;
        for (const std::string& name : finalNames)
            sizes[name] = fs::file_size(dir.path() / "work" / name);
        const std::uint64_t room = c.room(sizes);
        ASSERT_LT(room, sizes.at(c.file)) << "the earlier files do not leave a gap to fill";
        disk.leaveRoom(room);
        const std::string earlier = readFile(dir.path() / "work" / c.file);

        const testing::ProgramRun run = runScan(dir.path(), {"--seed", "5"});

        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
        EXPECT_EQ(readFile(dir.path() / "work" / c.file), earlier);
        expectCompleteScanFiles(dir.path() / "work");
        EXPECT_EQ(temporariesUnder(dir.path() / "work"), std::vector<std::string>{});
    }
}

TEST(FieldSafety, AFileSizeLimitEndsTheScanLikeAFullDisk) {
    testing::TempDir dir;
    fs::create_directories(dir.path() / "work");

    const testing::ProgramRun run = runScan(dir.path(), {"--seed", "5"}, Launch::FileSizeLimit);

    // Writing past the limit raises SIGXFSZ, whose default action kills the process. Exit status 1
    // with an error text needs that signal ignored or handled, so that the write fails with EFBIG
    // instead.
    EXPECT_EQ(run.status, 1) << "ended by a signal or exited 0: " << run.err;
    // The data file and the four images fit in 100 KiB each; the report is the first file that does not.
    EXPECT_NE(run.err.find("cannot write the report Acme/Acme.pdf: File too large"), std::string::npos)
        << run.err;
    EXPECT_EQ(temporariesUnder(dir.path() / "work"), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(dir.path() / "work" / "Acme.zip"));
}

TEST(FieldSafety, OnlyTheTemporariesOfTheScansOwnFilesAreRemoved) {
    testing::TempDir dir;
    const fs::path work = dir.path() / "work";
    fs::create_directories(work / "Acme");
    // Both lists use the same suffix form, but the names inside differ: notes.txt, Other.zip and
    // contract.pdf are no output of a scan of Acme, whereas those in `stale` are. A cleanup that
    // looked at the suffix alone would delete the user's files.
    const std::vector<std::string> kept{"Acme/.notes.txt.tmp-Ab12Cd", ".Other.zip.tmp-abcdef",
                                        "Acme/.contract.pdf.tmp-000000"};
    const std::vector<std::string> stale{"Acme/.1.png.tmp-Ab12Cd", "Acme/.Acme.csv.tmp-Zz9Zz9",
                                         "Acme/.Acme.pdf.tmp-a1b2c3", ".Acme.zip.tmp-Zz9Zz9"};
    for (const auto& names : {kept, stale})
        for (const std::string& name : names)
            writeFile(work / name, "the user's " + name);

    ASSERT_EQ(runScan(dir.path(), {"--seed", "3"}).status, 0);

    for (const std::string& name : kept)
        EXPECT_EQ(readFile(work / name), "the user's " + name);
    for (const std::string& name : stale)
        EXPECT_FALSE(fs::exists(work / name)) << name;
    // Looking for the text as plain bytes relies on the archive holding this entry uncompressed;
    // with compression the entry would have to be unpacked first.
    const std::string archive = readFile(work / "Acme.zip");
    EXPECT_NE(archive.find("the user's Acme/.notes.txt.tmp-Ab12Cd"), std::string::npos)
        << "the user's file is not in the archive";
}

TEST(FieldSafety, ARescanKeepsThePrivacyGivenToTheFilesAndTheFolder) {
    testing::TempDir dir;
    const fs::path work = dir.path() / "work";
    fs::create_directories(work);
    ASSERT_EQ(runScan(dir.path(), {"--seed", "3"}).status, 0);
    writeFile(work / "Acme/contract.pdf", "%PDF-1.4 the customer's contract");
    for (const char* file : {"Acme.zip", "Acme/Acme.pdf", "Acme/contract.pdf"})
        fs::permissions(work / file, fs::perms(0600));
    fs::permissions(work / "Acme", fs::perms(0700));
    const auto modeOf = [&](const char* name) {
        return static_cast<unsigned>(fs::status(work / name).permissions());
    };

    ASSERT_EQ(runScan(dir.path(), {"--seed", "4"}).status, 0);
    for (const char* file : {"Acme.zip", "Acme/Acme.pdf", "Acme/contract.pdf"})
        EXPECT_EQ(modeOf(file), 0600u) << file;
    EXPECT_EQ(modeOf("Acme"), 0700u);

    fs::remove(work / "Acme.zip");
    ASSERT_EQ(runScan(dir.path(), {"--seed", "5"}).status, 0);
    // With the earlier archive gone there is no mode to carry over, so the folder's 0700 has to
    // set the measure. The mask keeps the bits of group and others: 0644 would leave 0044 and
    // fail, 0600 leaves 0.
    EXPECT_EQ(modeOf("Acme.zip") & 0077, 0u) << "a new archive is more open than its private folder";
}

TEST(FieldSafety, ASecondScanOfTheSameCustomerFailsAtOnceAndWritesNothing) {
    testing::TempDir dir;
    fs::create_directories(dir.path() / "work");
    // The pause of 8000 ms holds the first scan in its unit wait long enough for the second to
    // start, be refused and be judged while the first is still running.
    const QStringList slowUnit{"--settings",
                               QString::fromStdString(settingsWithJoinPause(dir.path(), 8000).string())};
    QProcess first;
    startScan(first, dir.path(), slowUnit);
    ASSERT_TRUE(first.waitForStarted());
    // The first scan is in its unit wait once its data file has been started.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 60000 && temporariesUnder(dir.path() / "work").empty() &&
           first.state() != QProcess::NotRunning)
        QThread::msleep(20);
    // Exactly one temporary file means the data file alone has been started. The loop above also
    // ends when the scan exits or a minute has passed, and this check catches both.
    ASSERT_EQ(temporariesUnder(dir.path() / "work").size(), 1u)
        << "the first scan did not start its data file";
    const auto before = snapshot(dir.path() / "work");

    const testing::ProgramRun second = runScan(dir.path(), slowUnit);

    // A limit of 0 asks without waiting. If the second scan had queued behind the first instead of
    // being refused, the first would have finished by now and this would be true.
    EXPECT_FALSE(first.waitForFinished(0)) << "the second scan waited for the first";
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(second.err.find("a Profile Scan of Acme is already running"), std::string::npos) << second.err;
    EXPECT_EQ(second.out, "");
    EXPECT_EQ(snapshot(dir.path() / "work"), before);
    ASSERT_TRUE(first.waitForFinished(120000));
    EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
    expectCompleteScanFiles(dir.path() / "work");
}

TEST(FieldSafety, AScanKilledAtRandomMomentsNeverLeavesATruncatedFileAndNeverLosesTheEarlierOne) {
    testing::TempDir dir;
    const fs::path work = dir.path() / "work";
    fs::create_directories(work);
    ASSERT_EQ(runScan(dir.path(), {"--seed", "1"}).status, 0);
    // Kill moments spread over the time a warm scan takes from its start to its end.
    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(runScan(dir.path(), {"--seed", "1"}).status, 0);
    const qint64 scanMs = clock.elapsed();
    expectCompleteScanFiles(work);

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("kill moments drawn with seed " + std::to_string(seed));
    std::mt19937 draw(seed);
    std::uniform_int_distribution<qint64> moment(0, scanMs);
    constexpr int rounds = 16;
    std::map<std::string, int> replaced;
    int finishedBeforeTheKill = 0;
    for (int round = 0; round < rounds; ++round) {
        const auto before = snapshot(work);
        QProcess scan;
        // Seeds 2 to 17 differ from the 1 of the first scans and from one another, so a replaced
        // file can be recognised by its changed bytes.
        startScan(scan, dir.path(), {"--seed", QString::number(round + 2)});
        ASSERT_TRUE(scan.waitForStarted());
        QThread::msleep(static_cast<unsigned long>(moment(draw)));
        // On Unix this sends SIGKILL, which a program cannot catch, so no cleanup of its own can
        // hide a half-written file.
        scan.kill();
        ASSERT_TRUE(scan.waitForFinished(60000));
        finishedBeforeTheKill += scan.exitStatus() == QProcess::NormalExit;
        for (const std::string& name : finalNames) {
            const std::string bytes = readFile(work / name);
            ASSERT_TRUE(isComplete(name, bytes)) << name << " after the kill in round " << round;
            replaced[name] += bytes != before.at(name);
        }
    }
    std::cout << "[ figures  ] " << rounds << " scans killed within " << scanMs << " ms of their start ("
              << finishedBeforeTheKill << " finished first); files replaced by a killed scan:";
    for (const auto& [name, count] : replaced)
        std::cout << ' ' << name << ' ' << count;
    std::cout << std::endl;

    // An undisturbed scan must clear away what the killed ones left behind. Its status 0 also
    // shows that the lock of a killed scan does not shut out the next one.
    ASSERT_EQ(runScan(dir.path(), {"--seed", "99"}).status, 0);
    expectCompleteScanFiles(work);
    EXPECT_EQ(temporariesUnder(work), std::vector<std::string>{}) << "stale temporary files were not removed";
}

} // namespace
} // namespace survey
