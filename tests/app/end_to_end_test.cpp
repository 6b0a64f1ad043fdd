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
#include <QWindow>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/event_loop_pause.h"
#include "app/form_window.h"
#include "app/status_line.h"
#include "app/window_front_end.h"
#include "maps/figure_registry.h"
#include "support/temp_dir.h"

namespace survey {
namespace {

namespace fs = std::filesystem;

constexpr const char* settingsText = "[unit]\n"
                                     "backend=simulated\n"
                                     "disconnect_pause_ms=0\n"
                                     "join_pause_ms=0\n"
                                     "[links]\n"
                                     "map_base=https://maps.example.com\n"
                                     "maker_url=https://maker.example.com\n";

// The same with a unit that takes six seconds to come up after the join.
constexpr const char* waitingSettingsText = "[unit]\n"
                                            "backend=simulated\n"
                                            "disconnect_pause_ms=0\n"
                                            "join_pause_ms=6000\n"
                                            "[links]\n"
                                            "map_base=https://maps.example.com\n"
                                            "maker_url=https://maker.example.com\n";

constexpr int figureWaitLimitMs = 60000;

const std::vector<std::string> customerFiles{"Acme.csv", "1.png", "2.png", "3.png", "4.png", "Acme.pdf"};

std::string readWholeFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<std::string> split(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(separator, start)) != std::string::npos;
         start = at + separator.size())
        parts.push_back(text.substr(start, at - start));
    parts.push_back(text.substr(start));
    return parts;
}

struct ToolRun {
    int exitCode = -1;
    std::string out;
};

/// Runs a command-line tool to its end; a tool that cannot be started gives exit code -1.
ToolRun runTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(10000) || !process.waitForFinished(30000))
        return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput().toStdString()};
}

QString qPath(const fs::path& path) {
    return QString::fromStdString(path.string());
}

void expectProfileFile(const fs::path& file) {
    SCOPED_TRACE(file.string());
    const std::vector<std::string> lines = split(readWholeFile(file), "\r\n");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "horizontal,vertical,Res,Latitude,Longitude");
    EXPECT_EQ(lines.back(), "") << "the last row ends with CR LF";
    // Depth range 300: fifteen surface positions at each of fifteen depths.
    EXPECT_EQ(lines.size(), 1u + 225u + 1u);
    for (std::size_t i = 1; i + 1 < lines.size(); ++i)
        EXPECT_EQ(split(lines[i], ",").size(), 5u) << "row " << i;
}

void expectPngs(const fs::path& folder) {
    const std::string signature("\x89PNG\r\n\x1a\n", 8);
    for (const char* name : {"1.png", "2.png", "3.png", "4.png"})
        EXPECT_EQ(readWholeFile(folder / name).substr(0, 8), signature) << name;
}

/// The third page of the report as text.
std::string reportPage3(const fs::path& pdf) {
    const ToolRun info = runTool("pdfinfo", {qPath(pdf)});
    EXPECT_EQ(info.exitCode, 0) << "pdfinfo " << pdf;
    const std::size_t pages = info.out.find("Pages:");
    EXPECT_NE(pages, std::string::npos) << info.out;
    if (pages != std::string::npos) {
        EXPECT_EQ(std::stoi(info.out.substr(pages + 6)), 3) << info.out;
    }
    const ToolRun text = runTool("pdftotext", {"-f", "3", "-l", "3", "-layout", qPath(pdf), "-"});
    EXPECT_EQ(text.exitCode, 0) << "pdftotext " << pdf;
    return text.out;
}

/// Checks the archive's entries: the folder entry first, then each file of the folder once, every one sound.
void expectArchive(const fs::path& zip) {
    SCOPED_TRACE(zip.string());
    const ToolRun listing = runTool("unzip", {"-Z1", qPath(zip)});
    ASSERT_EQ(listing.exitCode, 0);
    std::vector<std::string> names = split(listing.out, "\n");
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.back(), "");
    names.pop_back();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "Acme/");
    // Files within the folder come in the file system's listing order, which need not be alphabetical.
    std::vector<std::string> files(names.begin() + 1, names.end());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"Acme/1.png", "Acme/2.png", "Acme/3.png", "Acme/4.png",
                                               "Acme/Acme.csv", "Acme/Acme.pdf"}));
    EXPECT_EQ(runTool("unzip", {"-tq", qPath(zip)}).exitCode, 0) << "the stored entries fail their CRC test";
}

std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& name : customerFiles)
        files[name] = readWholeFile(folder / name);
    return files;
}

std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

class EndToEnd : public ::testing::Test {
protected:
    explicit EndToEnd(const char* settings = settingsText) : working_(dir_.path()) {
        std::ofstream(dir_.path() / "settings.ini") << settings;
        context_.emplace(loadSettingsFile(dir_.path() / "settings.ini"), 20261215,
                         std::make_unique<EventLoopPause>());
        window_ = createFormWindow(*context_, console_, [this](const QUrl& url) {
            opened_.push_back(url);
            return true;
        });
        window_->show();
        window_->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }

    ~EndToEnd() override {
        window_.reset();
        discardProfileMaps();
    }

    QLineEdit* field(const char* name) {
        auto* widget = window_->findChild<QLineEdit*>(QString::fromUtf8(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QPushButton* button(const char* name) {
        auto* widget = window_->findChild<QPushButton*>(QString::fromUtf8(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    void type(const char* entry, const char* text) {
        QTest::keyClicks(field(entry), QString::fromUtf8(text));
    }
    void fillForm() {
        type("name_field", "Acme");
        type("course_field", "Dev Raman");
        type("sem_field", "300");
        type("form_no_field", "12.5");
        type("contact_no_field", "79.75");
        type("From_email_id_field", "crew@example.com");
        type("mailCode_id_field", "pass word");
        type("To_email_id_field", "office@example.com");
        type("address_field", "Marina Beach");
    }
    std::map<std::string, std::string> entryTexts() {
        std::map<std::string, std::string> texts;
        for (QLineEdit* entry : window_->findChildren<QLineEdit*>())
            texts[entry->objectName().toStdString()] = entry->text().toStdString();
        return texts;
    }
    QString status() const { return window_->statusLine()->plainText(); }

    fs::path customerFolder() const { return dir_.path() / "Acme"; }
    fs::path archive() const { return dir_.path() / "Acme.zip"; }

    /// Clicks Profile Scan and, while the scan waits on its figure windows, runs `whileShown` once all four
    /// are on screen, then closes them one by one, running `beforeClose` before each close. Returns when
    /// the click does, that is when the scan has ended.
    void scanClosingFigures(const std::function<void()>& whileShown,
                            const std::function<void()>& beforeClose) {
        bool shown = false;
        int closed = 0;
        bool timedOut = false;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            const std::vector<QWidget*> figures = openFigures();
            if (!shown) {
                const bool allOnScreen =
                    figures.size() == 4 && std::all_of(figures.begin(), figures.end(), [](QWidget* f) {
                        return f->isVisible() && f->windowHandle() && f->windowHandle()->isExposed();
                    });
                if (!allOnScreen)
                    return;
                shown = true;
                whileShown();
                return;
            }
            if (figures.empty())
                return;
            beforeClose();
            figures.front()->close();
            ++closed;
        });
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            timedOut = true;
            poll.stop();
            discardProfileMaps();
        });
        poll.start();
        guard.start(figureWaitLimitMs);
        QTest::mouseClick(button("scan"), Qt::LeftButton);
        poll.stop();
        guard.stop();
        EXPECT_FALSE(timedOut) << "the figure windows did not all show and close within the time limit";
        EXPECT_TRUE(shown) << "the scan never showed its four figure windows";
        EXPECT_EQ(closed, 4);
        EXPECT_TRUE(openFigures().empty());
    }

    void expectFocusOnCustomerName() {
        window_->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        EXPECT_EQ(QApplication::focusWidget(), field("name_field"))
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                            : "none");
    }

    survey::testing::TempDir dir_;
    survey::testing::WorkingFolder working_;
    std::optional<AppContext> context_;
    std::ostringstream console_;
    std::vector<QUrl> opened_;
    std::unique_ptr<FormWindow> window_;
};

/// Records each distinct text the status line paints, and calls `painted` after each paint.
class StatusRecorder final : public QObject {
public:
    StatusRecorder(StatusLine* line, std::function<void()> painted)
        : line_(line), painted_(std::move(painted)) {
        line_->installEventFilter(this);
    }
    ~StatusRecorder() override { line_->removeEventFilter(this); }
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
                                  centreOf(button("clear1")) + QStringList{"click", "1", "type", "zz"};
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

TEST_F(WaitingScan, CloseRequestDuringTheWaitEndsTheProgramAfterTheScan) {
    QApplication::setQuitOnLastWindowClosed(false); // the test goes on after the form has closed
    fillForm();
    scanWith([&] { window_->close(); },
             [&] {
                 EXPECT_TRUE(window_->isVisible()) << "the form closed before the scan had ended";
                 EXPECT_TRUE(status().endsWith("(the form closes when this action has ended)"))
                     << status().toStdString();
             });
    EXPECT_FALSE(window_->isVisible()) << "the form did not close when the scan had ended";
    const auto visible = QApplication::topLevelWidgets();
    EXPECT_TRUE(std::none_of(visible.begin(), visible.end(), [](QWidget* w) { return w->isVisible(); }))
        << "a window is left open, so the program would not end";

    expectProfileFile(customerFolder() / "Acme.csv");
    expectPngs(customerFolder());
    EXPECT_NE(reportPage3(customerFolder() / "Acme.pdf").find("Customer Name: Acme"), std::string::npos);
    expectArchive(archive());
    QApplication::setQuitOnLastWindowClosed(true);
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

    // The refusal comes in a message box of its own; Return closes it.
    QString box;
    for (int tries = 0; tries < 100 && box.isEmpty(); ++tries) {
        QTest::qWait(100);
        box = QString::fromStdString(runTool("xdotool", {"search", "--name", "^Survey Form$"}).out).trimmed();
    }
    ASSERT_FALSE(box.isEmpty()) << "no message box showed the refusal";
    runTool("xdotool", {"windowfocus", "--sync", box.split('\n').front(), "key", "Return"});
    ASSERT_TRUE(program.waitForFinished(20000));
    EXPECT_EQ(program.exitCode(), 1);
    const std::string err = program.readAllStandardError().toStdString();
    EXPECT_NE(err.find("Start-up failed: "), std::string::npos) << err;
    EXPECT_NE(err.find("links/map_base"), std::string::npos) << err;
    EXPECT_TRUE(fs::is_empty(dir.path() / "work")) << "a file was written";
    EXPECT_FALSE(fs::exists(dir.path() / "state")) << "the form's place was kept though it never opened";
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

            // The form answers while the scan waits on its figures.
            QTest::mouseClick(button("geo"), Qt::LeftButton);
            QTest::mouseClick(button("clear1"), Qt::LeftButton);
            for (const char* name : {"name_field", "course_field", "sem_field", "form_no_field",
                                     "contact_no_field", "To_email_id_field", "address_field"})
                EXPECT_TRUE(field(name)->text().isEmpty()) << name << " not cleared";
            EXPECT_EQ(field("From_email_id_field")->text(), "crew@example.com");
            EXPECT_EQ(field("mailCode_id_field")->text(), "pass word");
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

    // Same customer again: Customer Name left empty, a new latitude.
    const std::map<std::string, std::string> first = snapshot(customerFolder());
    const std::string firstArchive = readWholeFile(archive());
    type("sem_field", "300");
    type("form_no_field", "13.25");

    scanClosingFigures(
        [&] {
            EXPECT_NE(readWholeFile(customerFolder() / "Acme.pdf"), first.at("Acme.pdf"));
            EXPECT_EQ(readWholeFile(archive()), firstArchive)
                << "earlier archive touched before the figures closed";
        },
        [] {});

    const std::map<std::string, std::string> second = snapshot(customerFolder());
    for (const auto& name : customerFiles)
        EXPECT_NE(second.at(name), first.at(name)) << name << " not replaced";
    EXPECT_NE(readWholeFile(archive()), firstArchive) << "archive not replaced";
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
