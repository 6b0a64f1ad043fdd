// The whole Profile Scan driven through the real form window, the way an operator works it: typing into
// the entries, clicking the buttons, closing the figure windows, and then reading every file on disk.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "app/status_line.h"
#include "end_to_end_fixture.h"
#include "maps/figure_registry.h"
#include "scan/http_test_server.h"
#include "support/temp_dir.h"

namespace survey {
namespace {

// The form's settings with a unit that takes six seconds to come up after the join.
constexpr const char* waitingSettingsText = "[unit]\n"
                                            "backend=simulated\n"
                                            "disconnect_pause_ms=0\n"
                                            "join_pause_ms=6000\n"
                                            "[links]\n"
                                            "map_base=https://maps.example.com\n"
                                            "maker_url=https://maker.example.com\n";

std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& name : customerFiles)
        files[name] = readFile(folder / name);
    return files;
}

std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

/// Records each distinct text the status line paints, and calls `painted` after each paint.
class StatusRecorder final : public QObject {
public:
    StatusRecorder(StatusLine* line, std::function<void()> painted)
        : line_(line), painted_(std::move(painted)) {
        line_->textLabel()->installEventFilter(this);
    }
    ~StatusRecorder() override { line_->textLabel()->removeEventFilter(this); }
    std::vector<QString> shown;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            if (shown.empty() || shown.back() != line_->plainText())
                shown.push_back(line_->plainText());
            painted_();
        }
        return false;
    }

private:
    StatusLine* line_;
    std::function<void()> painted_;
};

/// A scan whose unit link waits six seconds after the join.
class WaitingScan : public EndToEnd {
protected:
    WaitingScan() : EndToEnd(waitingSettingsText) {}

    /// Runs `duringWait` once, as soon as the status line counts down the wait for the unit, and collects
    /// every text the status line puts on screen until the scan has ended.
    std::vector<QString> scanWith(
        const std::function<void()>& duringWait, const std::function<void()>& whileShown = [] {}) {
        StatusRecorder recorder(window_->statusLine(), [this, duringWait, ran = false]() mutable {
            if (!ran && status().startsWith("Waiting for the unit: 5 s")) {
                ran = true;
                QTimer::singleShot(0, duringWait);
            }
        });
        scanClosingFigures(whileShown, [] {});
        QApplication::processEvents();
        EXPECT_TRUE(std::find(recorder.shown.begin(), recorder.shown.end(), "Waiting for the unit: 5 s") !=
                    recorder.shown.end())
            << "the wait for the unit never showed in the status line";
        return recorder.shown;
    }

    /// Where a widget's centre lies on the screen, as xdotool's "mousemove" takes it.
    static QStringList centreOf(QWidget* widget) {
        const QPoint at = widget->mapToGlobal(widget->rect().center());
        return {"mousemove", QString::number(at.x()), QString::number(at.y())};
    }
};

TEST_F(WaitingScan, InputDuringTheWaitIsDroppedWhileTheStatusLineCountsDown) {
    fillForm();
    const std::map<std::string, std::string> typed = entryTexts();

    // Through the X server, as the operator's mouse and keyboard would: two clicks on Profile Scan, one on
    // Clear, and two letters for the focused entry.
    const std::vector<QString> shown = scanWith([&] {
        const QStringList input = centreOf(button("scan")) +
                                  QStringList{"click", "1", "sleep", "0.6", "click", "1"} +
                                  centreOf(button("clear")) + QStringList{"click", "1", "type", "zz"};
        EXPECT_EQ(QProcess::execute("xdotool", input), 0);
    });
    // Anything still on its way would arrive now.
    QTest::qWait(500);

    EXPECT_EQ(countOf(console_.str(), "the value of n is:"), 1u) << "not exactly one scan ran";
    EXPECT_EQ(countOf(console_.str(), "Current Timestamp : "), 1u);
    EXPECT_TRUE(openFigures().empty());
    EXPECT_EQ(entryTexts(), typed) << "the form changed after input made during the wait";
    expectArchive(archive());

    // The wait counts down second by second, then the later steps, then the outcome with the folder.
    auto position = [&](const QString& text) {
        return std::find(shown.begin(), shown.end(), text) - shown.begin();
    };
    std::string all;
    for (const QString& text : shown)
        all += text.toStdString() + "\n";
    SCOPED_TRACE(all);
    const auto six = position("Waiting for the unit: 6 s");
    const auto five = position("Waiting for the unit: 5 s");
    const auto one = position("Waiting for the unit: 1 s");
    const auto drawing = position("Drawing maps…");
    const auto closeMaps = position("Close the map windows to finish the archive");
    EXPECT_LT(six, five);
    EXPECT_LT(five, one);
    EXPECT_LT(one, drawing);
    EXPECT_LT(drawing, closeMaps);
    EXPECT_LT(closeMaps, static_cast<std::ptrdiff_t>(shown.size()));
    const QString folder = QString::fromStdString(fs::absolute(customerFolder()).string());
    EXPECT_EQ(shown.back(),
              "Profile Scan of Acme finished: 6 files in " + folder + ", and the archive Acme.zip beside it");
    EXPECT_EQ(window_->statusLine()->look(), StatusLine::Look::Success);
}

// What a scan cancelled in the wait for the unit leaves: the customer folder it made, and no file in it.
void expectNothingWritten(const fs::path& folder, const fs::path& archive) {
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::is_empty(folder)) << "a file or a temporary was left in the customer folder";
    EXPECT_FALSE(fs::exists(archive));
}

TEST_F(WaitingScan, EscapeDuringTheWaitCancelsTheScanAtOnceAndTheFormGoesOn) {
    fillForm();
    QTest::mouseClick(button("scan"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return status().startsWith("Waiting for the unit: 5 s"); }, 10000));

    // Esc through the X server, as the operator's keyboard gives it, into the focused form.
    const auto pressed = std::chrono::steady_clock::now();
    ASSERT_EQ(QProcess::execute("xdotool", {"key", "Escape"}), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window_->actionRunning(); }, 2000));
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - pressed);
    std::cout << "Esc in the wait for the unit: the scan ended " << took.count() << " ms after the key\n";
    EXPECT_LT(took.count(), 1000);

    EXPECT_EQ(status(), "Profile Scan of Acme cancelled while waiting for the unit; nothing was written");
    EXPECT_EQ(window_->statusLine()->look(), StatusLine::Look::Failure);
    EXPECT_EQ(countOf(console_.str(), "the value of n is:"), 0u) << "the unit was probed after the cancel";
    expectNothingWritten(customerFolder(), archive());
    EXPECT_TRUE(openFigures().empty());

    // The program goes on: the same form scans again to its end.
    EXPECT_TRUE(window_->isVisible());
    EXPECT_TRUE(button("scan")->isEnabled());
    scanClosingFigures([] {}, [] {});
    expectProfileFile(customerFolder() / "Acme.csv");
    expectArchive(archive());
}

TEST_F(WaitingScan, CloseRequestDuringTheWaitCancelsTheScanAndEndsTheProgram) {
    QApplication::setQuitOnLastWindowClosed(false); // the test goes on after the form has closed
    fillForm();
    QTest::mouseClick(button("scan"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return status().startsWith("Waiting for the unit: 5 s"); }, 10000));
    window_->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window_->isVisible(); }, 2000));
    EXPECT_FALSE(window_->actionRunning());
    const auto visible = QApplication::topLevelWidgets();
    EXPECT_TRUE(std::none_of(visible.begin(), visible.end(), [](QWidget* w) { return w->isVisible(); }))
        << "a window is left open, so the program would not end";
    expectNothingWritten(customerFolder(), archive());
    QApplication::setQuitOnLastWindowClosed(true);
}

// A unit that takes the probe's request and never answers, as a unit that answers after 12 s does for the
// first 12 s.
std::string silentUnitSettings(const std::string& unitAddress) {
    return "[unit]\nbackend=simulated\naddress=" + unitAddress +
           "\ndisconnect_pause_ms=0\njoin_pause_ms=0\nprobe_timeout_s=30\n[links]\n"
           "map_base=https://maps.example.com\nmaker_url=https://maker.example.com\n";
}

class SlowUnitScan : public EndToEnd {
protected:
    SlowUnitScan() : EndToEnd(silentUnitSettings(unit_.url())) {}
    static inline testing::TestHttpServer unit_{"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
                                                testing::ServerBehaviour::Silent};
};

TEST_F(SlowUnitScan, EscapeDuringTheProbeEndsItAtOnceAndTheFormPaintsMeanwhile) {
    fillForm();
    QTest::mouseClick(button("scan"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return status() == "Probing the unit…"; }, 10000));
    QTest::qWait(300);

    // The window thread is free during the probe: a newly exposed area of the grown form is painted.
    const QSize before = window_->size();
    window_->resize(before + QSize(200, 150));
    QTest::qWait(200);
    const QImage grown = window_->grab().toImage();
    EXPECT_EQ(grown.pixelColor(grown.width() - 20, grown.height() - 20), QColor(144, 238, 144))
        << "the newly exposed corner is not painted in the form's light green";

    const auto pressed = std::chrono::steady_clock::now();
    ASSERT_EQ(QProcess::execute("xdotool", {"key", "Escape"}), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window_->actionRunning(); }, 2000));
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - pressed);
    std::cout << "Esc in the probe: the scan ended " << took.count() << " ms after the key\n";
    EXPECT_LT(took.count(), 1000);
    EXPECT_EQ(status(), "Profile Scan of Acme cancelled while probing the unit; nothing was written");
    auto* error = window_->findChild<QLabel*>(QStringLiteral("error"));
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->text(), "For any error message-see here") << "the aborted probe read as a failed one";
    expectNothingWritten(customerFolder(), archive());
    EXPECT_TRUE(window_->isVisible());
}

TEST(WindowStartUp, AMissingSettingIsRefusedBeforeAnyWaitOrFile) {
    survey::testing::TempDir dir;
    fs::create_directories(dir.path() / "work");
    std::ofstream(dir.path() / "settings.ini") << "[unit]\nbackend=simulated\n[links]\n"
                                                  "maker_url=https://maker.example.com\n";
    QProcess program;
    program.setWorkingDirectory(qPath(dir.path() / "work"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_STATE_HOME", qPath(dir.path() / "state"));
    program.setProcessEnvironment(environment);
    program.start(SURVEY_FORM_EXECUTABLE, {"--settings", qPath(dir.path() / "settings.ini")});
    ASSERT_TRUE(program.waitForStarted(10000));

    // The refusal comes in a message box of its own; Return closes it. A box can be listed before it takes
    // keys (a slow start, under the sanitizers say), so Return is sent again until the program has ended.
    bool boxShown = false;
    bool finished = false;
    for (int tries = 0; tries < 100 && !finished; ++tries) {
        const QString box =
            QString::fromStdString(runTool("xdotool", {"search", "--name", "^Survey Form$"}).out).trimmed();
        if (!box.isEmpty()) {
            boxShown = true;
            runTool("xdotool", {"windowfocus", "--sync", box.split('\n').front(), "key", "Return"});
        }
        finished = program.waitForFinished(box.isEmpty() ? 100 : 1000);
    }
    ASSERT_TRUE(boxShown) << "no message box showed the refusal";
    ASSERT_TRUE(finished) << "Return never closed the message box";
    EXPECT_EQ(program.exitCode(), 1);
    const std::string err = program.readAllStandardError().toStdString();
    EXPECT_NE(err.find("Start-up failed: "), std::string::npos) << err;
    EXPECT_NE(err.find("links/map_base"), std::string::npos) << err;
    EXPECT_TRUE(fs::is_empty(dir.path() / "work")) << "a file was written";
    EXPECT_FALSE(fs::exists(dir.path() / "state")) << "the form's place was kept though it never opened";
}

// A wait that ends at the unit's answer says, in the outcome that stays, how long the unit took: the step
// that announced it is gone by the time the figures are shown.
class UntilAnswerScan : public EndToEnd {
public:
    UntilAnswerScan() : EndToEnd(untilAnswerSettings()) {}

private:
    // The fixture's settings with the default 30 s join pause, ended by the unit's first answer.
    static std::string untilAnswerSettings() {
        std::string settings = settingsText;
        const std::string noPause = "join_pause_ms=0\n";
        return settings.replace(settings.find(noPause), noPause.size(), "join_wait=until-answer\n");
    }
};

TEST_F(UntilAnswerScan, TheOutcomeSaysWhenTheUnitAnswered) {
    fillForm();
    scanClosingFigures([] {}, [] {});
    const QString folder = QString::fromStdString(fs::absolute(customerFolder()).string());
    EXPECT_EQ(status(), "Profile Scan of Acme finished: 6 files in " + folder +
                            ", and the archive Acme.zip beside it; the unit answered after 0 s");
}

// The entries take names in any script, and the report prints them as typed. The letters arrive as key
// events carrying their text, as an input method sends them (QTest's key clicks know ASCII keys only).
TEST_F(EndToEnd, NamesInAnyScriptGoFromTheEntriesIntoTheReport) {
    const auto typeText = [&](const char* entry, const char* text) {
        for (const char32_t code : QString::fromUtf8(text).toUcs4())
            QTest::sendKeyEvent(QTest::Click, field(entry), Qt::Key_unknown, QString::fromUcs4(&code, 1),
                                Qt::NoModifier);
    };
    typeText("customerName", "上海农场");
    typeText("surveyorName", "Γιώργος Παπαδόπουλος");
    type("depthRange", "300");
    typeText("locationName", "नई दिल्ली");
    EXPECT_EQ(field("locationName")->text(), QString::fromUtf8("नई दिल्ली"));
    scanClosingFigures([] {}, [] {});
    const fs::path report = dir_.path() / "上海农场" / "上海农场.pdf";
    ASSERT_TRUE(fs::is_regular_file(report)) << status().toStdString();
    const std::string page3 = reportPage3(report);
    EXPECT_NE(page3.find("Customer Name: 上海农场\n"), std::string::npos) << page3;
    EXPECT_NE(page3.find("Surveyor Name: Γιώργος Παπαδόπουλος\n"), std::string::npos) << page3;
    EXPECT_NE(page3.find("(नई दिल्ली)"), std::string::npos) << page3;
    EXPECT_TRUE(fs::is_regular_file(dir_.path() / "上海农场.zip"));
}

TEST_F(EndToEnd, ProfileScanThenRescanOfTheSameCustomer) {
    auto* error = window_->findChild<QLabel*>(QStringLiteral("error"));
    ASSERT_NE(error, nullptr);
    const QString initialLabel = error->text();

    fillForm();

    scanClosingFigures(
        [&] {
            for (const auto& name : customerFiles)
                EXPECT_TRUE(fs::is_regular_file(customerFolder() / name)) << name << " missing while shown";
            EXPECT_FALSE(fs::exists(archive())) << "archive written before the figure windows closed";

            // The form answers while the scan waits on its figures. The entries are emptied by hand, not
            // by Clear (which starts a new customer), so the same customer's next scan falls back on them.
            QTest::mouseClick(button("geo"), Qt::LeftButton);
            for (const char* name : {"customerName", "surveyorName", "depthRange", "latitude", "longitude",
                                     "senderAddress", "recipientAddress", "locationName"}) {
                QTest::keyClick(field(name), Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(field(name), Qt::Key_Delete);
                EXPECT_TRUE(field(name)->text().isEmpty()) << name << " not emptied";
            }
            EXPECT_EQ(field("passCode")->text(), "pass word");
            QTest::mouseClick(button("geo"), Qt::LeftButton);
            ASSERT_EQ(opened_.size(), 2u);
            EXPECT_EQ(opened_[0].toString(), "https://maps.example.com/maps/place/Marina Beach");
            EXPECT_EQ(opened_[1].toString(), "https://maps.example.com/maps/place/");
        },
        [&] { EXPECT_FALSE(fs::exists(archive())) << "archive written while a figure window is open"; });

    expectProfileFile(customerFolder() / "Acme.csv");
    expectPngs(customerFolder());
    const std::string firstReport = reportPage3(customerFolder() / "Acme.pdf");
    EXPECT_NE(firstReport.find("Customer Name: Acme"), std::string::npos) << firstReport;
    EXPECT_NE(firstReport.find("Latitude: 12.5"), std::string::npos) << firstReport;
    expectArchive(archive());
    expectFocusOnCustomerName();
    EXPECT_EQ(error->text(), initialLabel);
    EXPECT_NE(console_.str().find("Current Timestamp : "), std::string::npos);

    EXPECT_EQ(replaceQuestions_, 0) << "asked before the first scan of a customer";

    // A rescan with usable entries asks first; Cancel keeps every file as it is and starts nothing.
    const std::map<std::string, std::string> kept = snapshot(customerFolder());
    type("depthRange", "300");
    QTest::mouseClick(button("scan"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answerReplace(QStringLiteral("Cancel")); }));
    QTest::qWait(100);
    EXPECT_FALSE(window_->actionRunning());
    EXPECT_EQ(status(), "Profile Scan not started: the files were kept");
    EXPECT_EQ(snapshot(customerFolder()), kept);
    replaceQuestions_ = 0;

    // The emptied entries show what the next scan would use, or their format.
    EXPECT_EQ(field("customerName")->placeholderText(), "Acme (last scan)");
    EXPECT_EQ(field("latitude")->placeholderText(), "12.5 (last scan)");
    EXPECT_EQ(field("depthRange")->placeholderText(), "whole metres, e.g. 300");
    EXPECT_EQ(field("locationName")->placeholderText(), "Marina Beach (last scan)");

    // Same customer again: Customer Name left empty, a new latitude.
    const std::map<std::string, std::string> first = snapshot(customerFolder());
    const std::string firstArchive = readFile(archive());
    type("depthRange", "300");
    type("latitude", "13.25");

    scanClosingFigures(
        [&] {
            EXPECT_NE(readFile(customerFolder() / "Acme.pdf"), first.at("Acme.pdf"));
            EXPECT_EQ(readFile(archive()), firstArchive)
                << "earlier archive touched before the figures closed";
        },
        [] {});

    EXPECT_EQ(replaceQuestions_, 1) << "the rescan replaced the files without asking once";
    const std::map<std::string, std::string> second = snapshot(customerFolder());
    for (const auto& name : customerFiles)
        EXPECT_NE(second.at(name), first.at(name)) << name << " not replaced";
    EXPECT_NE(readFile(archive()), firstArchive) << "archive not replaced";
    expectProfileFile(customerFolder() / "Acme.csv");
    expectPngs(customerFolder());
    const std::string secondReport = reportPage3(customerFolder() / "Acme.pdf");
    EXPECT_NE(secondReport.find("Customer Name: Acme"), std::string::npos) << secondReport;
    EXPECT_NE(secondReport.find("Latitude: 13.25"), std::string::npos) << secondReport;
    expectArchive(archive());
    expectFocusOnCustomerName();
    EXPECT_EQ(error->text(), initialLabel);

    std::vector<std::string> workingFolder;
    for (const auto& item : fs::directory_iterator(dir_.path()))
        workingFolder.push_back(item.path().filename().string());
    std::sort(workingFolder.begin(), workingFolder.end());
    EXPECT_EQ(workingFolder, (std::vector<std::string>{".Acme.lock", "Acme", "Acme.zip", "settings.ini"}));
}

} // namespace
} // namespace survey
