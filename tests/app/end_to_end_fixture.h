// The form window of a whole program run on a virtual X server, and readers for what a scan writes:
// shared by the window's end-to-end tests.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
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
#include "app/form_window.h"
#include "app/remembered_entries.h"
#include "app/status_line.h"
#include "app/window_front_end.h"
#include "maps/figure_registry.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace survey {

namespace fs = std::filesystem;
using testing::readFile;

// Settings of a run: the simulated unit without waits, and the two links.
inline constexpr const char* settingsText = "[unit]\n"
                                            "backend=simulated\n"
                                            "disconnect_pause_ms=0\n"
                                            "join_pause_ms=0\n"
                                            "[links]\n"
                                            "map_base=https://maps.example.com\n"
                                            "maker_url=https://maker.example.com\n";

inline constexpr int figureWaitLimitMs = 60000;

inline const std::vector<std::string> customerFiles{"Acme.csv", "1.png", "2.png",
                                                    "3.png",    "4.png", "Acme.pdf"};

inline std::vector<std::string> split(const std::string& text, const std::string& separator) {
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
inline ToolRun runTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(10000) || !process.waitForFinished(30000))
        return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput().toStdString()};
}

inline QString qPath(const fs::path& path) {
    return QString::fromStdString(path.string());
}

inline void expectProfileFile(const fs::path& file) {
    SCOPED_TRACE(file.string());
    const std::vector<std::string> lines = split(readFile(file), "\r\n");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "horizontal,vertical,Res,Latitude,Longitude");
    EXPECT_EQ(lines.back(), "") << "the last row ends with CR LF";
    // Depth range 300: fifteen surface positions at each of fifteen depths.
    EXPECT_EQ(lines.size(), 1u + 225u + 1u);
    for (std::size_t i = 1; i + 1 < lines.size(); ++i)
        EXPECT_EQ(split(lines[i], ",").size(), 5u) << "row " << i;
}

inline void expectPngs(const fs::path& folder) {
    const std::string signature("\x89PNG\r\n\x1a\n", 8);
    for (const char* name : {"1.png", "2.png", "3.png", "4.png"})
        EXPECT_EQ(readFile(folder / name).substr(0, 8), signature) << name;
}

/// The third page of the report as text.
inline std::string reportPage3(const fs::path& pdf) {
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
inline void expectArchive(const fs::path& zip) {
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

class EndToEnd : public ::testing::Test {
protected:
    explicit EndToEnd(const std::string& settings = settingsText) : working_(dir_.path()) {
        std::ofstream(dir_.path() / "settings.ini") << settings;
        // Each scan starts with no entries remembered from an earlier test.
        std::error_code ec;
        fs::remove(rememberedEntriesFile(), ec);
        context_.emplace(loadSettingsFile(dir_.path() / "settings.ini"), 20261215,
                         std::make_unique<SleepPause>());
        window_ =
            createFormWindow(*context_, console_, [this](const QUrl& url, const std::function<void()>&) {
                opened_.push_back(url);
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
        type("customerName", "Acme");
        type("surveyorName", "Dev Raman");
        type("depthRange", "300");
        type("latitude", "12.5");
        type("longitude", "79.75");
        type("senderAddress", "crew@example.com");
        type("passCode", "pass word");
        type("recipientAddress", "office@example.com");
        type("locationName", "Marina Beach");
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
    /// the scan has ended.
    void scanClosingFigures(const std::function<void()>& whileShown,
                            const std::function<void()>& beforeClose) {
        bool shown = false;
        int closed = 0;
        bool timedOut = false;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (answerReplace(QStringLiteral("Replace")))
                return;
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
        // A question before a rescan holds the scan back until the poll answers it, so the action may not
        // be running yet here: wait for the figures to have shown (or the guard), then for the end.
        (void)QTest::qWaitFor([&] { return timedOut || (shown && !window_->actionRunning()); },
                              figureWaitLimitMs * 2);
        waitForTheAction();
        poll.stop();
        guard.stop();
        EXPECT_FALSE(timedOut) << "the figure windows did not all show and close within the time limit";
        EXPECT_TRUE(shown) << "the scan never showed its four figure windows";
        EXPECT_EQ(closed, 4);
        EXPECT_TRUE(openFigures().empty());
    }

    /// Presses `answer` in the question asked before a scan replaces a customer's files, when it is open;
    /// true when it was.
    bool answerReplace(const QString& answer) {
        auto* question = window_->findChild<QMessageBox*>(QStringLiteral("replaceQuestion"));
        if (!question || !question->isVisible())
            return false;
        for (QAbstractButton* button : question->buttons())
            if (button->text() == answer)
                button->click();
        ++replaceQuestions_;
        return true;
    }

    /// Lets the event loop run until the form's running action has ended, at most `limitMs`.
    void waitForTheAction(int limitMs = figureWaitLimitMs) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window_->actionRunning(); }, limitMs));
    }

    void expectFocusOnCustomerName() {
        window_->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        EXPECT_EQ(QApplication::focusWidget(), field("customerName"))
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                            : "none");
    }

    survey::testing::TempDir dir_;
    survey::testing::WorkingFolder working_;
    std::optional<AppContext> context_;
    std::ostringstream console_;
    std::vector<QUrl> opened_;
    std::unique_ptr<FormWindow> window_;
    int replaceQuestions_ = 0;
};

} // namespace survey
