// Each way a Profile Scan can end early, produced for real, and what it leaves behind.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/window_front_end.h"
#include "core/pause.h"
#include "core/settings.h"
#include "scan/http_test_server.h"
#include "support/file_bytes.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace survey {
namespace {

namespace fs = std::filesystem;
using testing::readFile;

// Doubles as the signature of a .csv in signatureOf, so a data file passes only if the whole first
// line matches, including its CRLF.
const std::string csvHeader = "horizontal,vertical,Res,Latitude,Longitude\r\n";
// The loop in expectConsole requires each of these texts to be absent from the console unless the
// case lists it among its errParts.
const char* const labelMessages[] = {"Fill the form above to Proceed", "Sensor 1 Connection Error"};

/// Every entry under `root`, relative to it; folders end with "/".
std::set<std::string> listTree(const fs::path& root) {
    // A sorted set makes the result independent of the order in which the directory iterator
    // visits entries, which is unspecified.
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(entry.path(), root).generic_string();
        // The slash tells a folder from a file of the same name: "Acme/3.png/" in an expected tree
        // does not match a plain file Acme/3.png.
        names.insert(entry.is_directory() ? name + "/" : name);
    }
    return names;
}

/// The magic bytes a file of this kind starts with, or nothing for kinds the scan does not write.
std::optional<std::string> signatureOf(const fs::path& file) {
    static const std::map<std::string, std::string> signatures{
        {".png", "\x89PNG"}, {".pdf", "%PDF-"}, {".zip", "PK\x03\x04"}, {".csv", csvHeader}};
    // The lookup goes by the extension alone. ".Acme.lock" yields ".lock" and "Acme/notes.txt"
    // yields ".txt", so neither has a signature and their bytes are not checked here.
    const auto found = signatures.find(file.extension().string());
    return found == signatures.end() ? std::nullopt : std::optional(found->second);
}

// Chooses what the scan talks to; runScan writes a settings file for the last two values only.
enum class Unit {
    Embedded,   // no settings file: the in-process simulated unit answers
    ClosedPort, // unit/address where nothing listens
    Answers500, // unit/address of a server that answers HTTP 500
};

struct ScanRun {
    int status;
    std::string err;
};

// Runs the program's scan command once with `root`/work as its working folder, which the caller
// must have created. The settings file and the config folder go beside work, not in it, so they
// never show up in the tree that expectLeftOnDisk compares.
ScanRun runScan(const fs::path& root, Unit unit, QStringList arguments) {
    // Declared outside the block below so that the server still listens while the program runs; it
    // is destroyed when the function returns.
    std::optional<testing::TestHttpServer> server;
    if (unit != Unit::Embedded) {
        std::string address = testing::TestHttpServer::closedPortUrl();
        if (unit == Unit::Answers500) {
            server.emplace(testing::httpReply("500 Internal Server Error", "overheated"));
            address = server->url();
        }
        // The stream is a temporary, closed at the end of this statement, so the settings are
        // completely on disk before the program starts.
        std::ofstream(root / "settings.ini")
            << "[unit]\nbackend=simulated\naddress=" << address
            << "\ndisconnect_pause_ms=0\njoin_pause_ms=0\n"
               "[links]\nmap_base=https://maps.example.com\nmaker_url=https://www.example.com\n";
        arguments << "--settings" << QString::fromStdString((root / "settings.ini").string());
    }
    fs::create_directories(root / "config");
    const testing::ProgramRun run =
        testing::runSurveyForm(root / "work", QStringList{"scan"} + arguments, root / "config");
    return {run.status, run.err};
}

// One row of the table below. Paths in `earlier` and `left` are relative to the working folder,
// and `left` must name everything there, including the earlier files. A csvLines of 0 skips the
// check of the data file's length.
struct Case {
    const char* name;
    Unit unit;
    QStringList arguments;
    std::map<std::string, std::string> earlier; // files (or folders, ending "/") there before the scan
    int status;
    std::vector<std::string> errParts;
    std::set<std::string> left; // the working folder's tree afterwards
    int csvLines;               // lines of Acme/Acme.csv when the scan wrote it
};

// Checks the console text in both directions: every listed part must occur, in any order, and an
// operator message that the case does not list must not.
void expectConsole(const std::string& err, const Case& c) {
    for (const std::string& part : c.errParts)
        EXPECT_NE(err.find(part), std::string::npos) << "missing '" << part << "' in:\n" << err;
    // Only the empty form and the failed probe have a message for the operator.
    for (const std::string message : labelMessages) {
        // The message is sought inside the part, not the other way round, so the part "Sensor 1
        // Connection Error\n" allows that message in spite of its line end, while "Fill the form
        // above to Proceed" must still be absent.
        const bool expected = std::any_of(c.errParts.begin(), c.errParts.end(), [&](const std::string& part) {
            return part.find(message) != std::string::npos;
        });
        if (!expected) {
            EXPECT_EQ(err.find(message), std::string::npos) << err;
        }
    }
    // A successful case lists no errParts, so the first loop checks nothing for it; this is what
    // catches a failure reported alongside exit status 0.
    if (c.status == 0) {
        EXPECT_EQ(err.find("failed"), std::string::npos) << err;
    }
}

void expectLeftOnDisk(const fs::path& work, const Case& c) {
    // The sets must be equal, so a stray temporary file fails the case just as a missing file
    // does.
    EXPECT_EQ(listTree(work), c.left);
    for (const auto& [name, content] : c.earlier) {
        if (name.back() != '/') {
            EXPECT_EQ(readFile(work / name), content) << name << " was changed";
        }
    }
    for (const std::string& name : c.left) {
        const auto signature = signatureOf(name);
        if (name.back() != '/' && !c.earlier.count(name) && signature) {
            EXPECT_EQ(readFile(work / name).rfind(*signature, 0), 0u) << name << " is not a complete file";
        }
    }
    if (c.csvLines > 0) {
        const std::string csv = readFile(work / "Acme/Acme.csv");
        // Counts line ends, header included: 226 means the header and 225 rows. The check after it
        // makes sure the last row is terminated too, so none goes uncounted.
        EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), c.csvLines);
        EXPECT_TRUE(csv.ends_with("\r\n"));
    }
}

TEST(ScanFailures, EachFailureEndsTheScanAndLeavesWhatWasWritten) {
    const QStringList acme300{"--customer", "Acme", "--depth", "300"};
    // A failed first scan leaves no data file: only complete files appear under their names.
    const std::set<std::string> folderOnly{".Acme.lock", "Acme/"};
    // Used where the server answers 500. The Acme.csv there is the one placed before the scan, and
    // its old content must survive.
    const std::set<std::string> headerOnly{".Acme.lock", "Acme/", "Acme/Acme.csv"};
    const std::set<std::string> allImages{".Acme.lock", "Acme/",      "Acme/Acme.csv", "Acme/1.png",
                                          "Acme/2.png", "Acme/3.png", "Acme/4.png"};
    // Takes the set by value, so the shared sets stay as they are for the other rows. A name that
    // is already in the set is simply ignored.
    auto with = [](std::set<std::string> names, std::initializer_list<std::string> more) {
        names.insert(more);
        return names;
    };
    // The expected trees show how far each scan got. Entries that are refused leave no .Acme.lock;
    // later failures do. Data, images, report and archive follow in that order: with a folder in
    // place of 3.png, the data file and images 1 and 2 are new while the earlier 4.png and report
    // stay untouched; with a folder in place of the archive, everything before it is written.
    const Case cases[] = {
        {"all entries empty", Unit::Embedded, {}, {}, 1, {"Fill the form above to Proceed"}, {}, 0},
        {"latitude with a decimal comma",
         Unit::Embedded,
         acme300 + QStringList{"--lat", "12,918249"},
         {{"Acme/Acme.csv", "earlier rows"}},
         1,
         {"Latitude '12,918249' has a decimal comma: use a decimal point: 12.918249"},
         {"Acme/", "Acme/Acme.csv"},
         0},
        {"no customer name yet", Unit::Embedded, {"--depth", "300"}, {}, 1, {"no customer name yet"}, {}, 0},
        {"plain file where the customer folder goes",
         Unit::Embedded,
         acme300,
         {{"Acme", "not a folder"}},
         1,
         {"cannot use the customer folder 'Acme': it is not a folder"},
         {".Acme.lock", "Acme"},
         0},
        {"empty Depth Range",
         Unit::Embedded,
         {"--customer", "Acme"},
         {{"Acme/Acme.csv", "earlier rows"},
          {"Acme/1.png", "earlier image"},
          {"Acme/Acme.pdf", "earlier report"},
          {"Acme.zip", "earlier archive"}},
         1,
         {"Depth Range is empty: it must be a whole number of metres from 2 up"},
         {"Acme/", "Acme/Acme.csv", "Acme/1.png", "Acme/Acme.pdf", "Acme.zip"},
         0},
        {"unit unreachable",
         Unit::ClosedPort,
         acme300,
         {},
         1,
         {"Sensor 1 Connection Error\n",
          "Profile Scan failed: The unit did not answer: is it switched on and within Wi-Fi range? (HTTP GET "
          "http://127.0.0.1:"},
         folderOnly,
         0},
        {"unit answers HTTP 500",
         Unit::Answers500,
         acme300,
         {{"Acme/Acme.csv", "earlier rows"}},
         1,
         {"Sensor 1 Connection Error\n", "answered with status 500"},
         headerOnly,
         0},
        {"depth range 1: too shallow for a profile, refused before anything is written",
         Unit::Embedded,
         {"--customer", "Acme", "--depth", "1"},
         {{"Acme/Acme.pdf", "earlier report"}},
         1,
         {"Depth Range must be a whole number of metres from 2 up, got 1"},
         {"Acme/", "Acme/Acme.pdf"},
         0},
        {"depth range 0",
         Unit::Embedded,
         {"--customer", "Acme", "--depth", "0"},
         {},
         1,
         {"Depth Range must be a whole number of metres from 2 up, got 0"},
         {},
         0},
        {"an image cannot be written",
         Unit::Embedded,
         acme300,
         {{"Acme/3.png/", ""}, {"Acme/4.png", "earlier image"}, {"Acme/Acme.pdf", "earlier report"}},
         1,
         {"cannot write the image Acme/3.png: a folder of that name exists"},
         {".Acme.lock", "Acme/", "Acme/Acme.csv", "Acme/1.png", "Acme/2.png", "Acme/3.png/", "Acme/4.png",
          "Acme/Acme.pdf"},
         226},
        {"a folder named like the report",
         Unit::Embedded,
         acme300,
         {{"Acme/Acme.pdf/", ""}, {"Acme.zip", "earlier archive"}},
         1,
         {"\nProfile Scan failed: cannot write the report Acme/Acme.pdf"},
         with(allImages, {".Acme.lock", "Acme/Acme.pdf/", "Acme.zip"}),
         226},
        {"surveyor name with a letter no installed font draws: refused before anything is written",
         Unit::Embedded,
         acme300 + QStringList{"--surveyor", QString::fromUcs4(U"Zo\u00EB \U00018B00")},
         {{"Acme/Acme.pdf", "earlier report"}, {"Acme.zip", "earlier archive"}},
         1,
         {"Surveyor Name holds U+18B00"},
         {"Acme/", "Acme/Acme.pdf", "Acme.zip"},
         0},
        {"a folder named like the archive",
         Unit::Embedded,
         acme300,
         {{"Acme.zip/", ""}},
         1,
         {"cannot write the archive 'Acme.zip'"},
         with(allImages, {"Acme/Acme.pdf", "Acme.zip/"}),
         226},
        {"complete scan",
         Unit::Embedded,
         acme300,
         {{"Acme/notes.txt", "kept"}},
         0,
         {},
         with(allImages, {"Acme/Acme.pdf", "Acme/notes.txt", "Acme.zip"}),
         226},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each row, so nothing one scan leaves can affect the next.
        testing::TempDir dir;
        const fs::path work = dir.path() / "work";
        fs::create_directories(work);
        for (const auto& [name, content] : c.earlier) {
            if (name.back() == '/') {
                fs::create_directories(work / name);
            } else {
                // For "Acme/Acme.csv" this makes Acme first, as an ofstream does not create
                // folders. Binary mode keeps the bytes equal to what expectLeftOnDisk reads back.
                fs::create_directories((work / name).parent_path());
                std::ofstream(work / name, std::ios::binary) << content;
            }
        }

        const ScanRun run = runScan(dir.path(), c.unit, c.arguments);

        EXPECT_EQ(run.status, c.status) << run.err;
        expectConsole(run.err, c);
        expectLeftOnDisk(work, c);
    }
}

// Produces two of the failures above in one window, one after the other, so the label must also
// change from the first message to the second.
TEST(ScanFailures, TheWindowLabelShowsTheTwoMessagesInTheErrorStyle) {
    testing::TempDir dir;
    // The relative paths checked below, such as "Acme", are meant to resolve inside the temporary
    // folder. Being declared after `dir`, this object is destroyed before it.
    testing::WorkingFolder inside(dir.path());
    Settings settings = embeddedDefaultSettings();
    settings.unitAddress = testing::TestHttpServer::closedPortUrl();
    settings.disconnectPause = settings.joinPause = std::chrono::milliseconds(0);
    // The settings are moved from here and must not be read afterwards. The context and `out` are
    // declared before the window, so both outlive it.
    AppContext context(std::move(settings), 1, std::make_unique<SleepPause>());
    std::ostringstream out;
    const auto window = createFormWindow(context, out, [](const QUrl&, const std::function<void()>&) {});
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    auto* label = window->findChild<QLabel*>("error");
    auto* scan = window->findChild<QPushButton*>("scan");
    ASSERT_TRUE(label && scan);
    EXPECT_EQ(window->statusLine()->plainText(), "Demonstration settings: simulated unit");

    auto expectErrorStyle = [&](const char* message) {
        SCOPED_TRACE(message);
        EXPECT_EQ(label->text(), message);
        EXPECT_EQ(label->palette().color(QPalette::Window), QColor(255, 0, 0));
        EXPECT_TRUE(label->font().bold() && label->font().italic());
        EXPECT_EQ(label->font().pointSize(), 20);
    };
    QTest::mouseClick(scan, Qt::LeftButton);
    // qWaitFor processes events while it waits, so the action can run to its end. The default
    // limit is 5 seconds; the scan that tries to reach the unit gets 20.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->actionRunning(); }));
    expectErrorStyle("Fill the form above to Proceed");
    EXPECT_FALSE(fs::exists("Acme"));

    window->entry(Entry::customerName)->setText("Acme");
    window->entry(Entry::depthRange)->setText("300");
    QTest::mouseClick(scan, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->actionRunning(); }, 20000));
    expectErrorStyle("Sensor 1 Connection Error");
    // Only the beginning is compared, since the console form of this failure continues with the
    // request address and its port.
    EXPECT_TRUE(window->statusLine()->plainText().startsWith(
        "Profile Scan failed: The unit did not answer: is it switched on and within Wi-Fi range? ("))
        << window->statusLine()->plainText().toStdString();
    // Same outcome as the "unit unreachable" row: the customer folder has been made, but no data
    // file appears in it.
    EXPECT_TRUE(fs::is_directory("Acme"));
    EXPECT_FALSE(fs::exists("Acme/Acme.csv"));
}

} // namespace
} // namespace survey
