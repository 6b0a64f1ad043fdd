// The form and its map windows as a crew sees them on a virtual X server: sizes measured from the windows.
#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QScreen>

#include "app/refused_entry_mark.h"
#include "end_to_end_fixture.h"
#include "maps/figure_image.h"

namespace survey {
namespace {

std::map<std::string, std::string> filesOf(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& name : customerFiles)
        files[name] = readFile(folder / name);
    return files;
}

// Answers the save dialog of a figure: checks where it starts and what it offers, then saves there.
void answerSaveDialog(const fs::path& folder, const QString& offered, bool& answered) {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog)
        return;
    answered = true;
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(qPath(folder)).canonicalPath());
    const QStringList selected = dialog->selectedFiles();
    EXPECT_EQ(selected.size(), 1);
    if (!selected.isEmpty()) {
        EXPECT_EQ(QFileInfo(selected.front()).fileName(), offered);
    }
    QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
}

TEST_F(EndToEnd, MapWindowsOpenReadablyAndSaveAtTheirImageSize) {
    const QRect screen = window_->screen()->availableGeometry();
    QRect centred = window_->frameGeometry();
    centred.moveCenter(screen.center());
    window_->move(centred.topLeft());
    QTest::qWait(50);
    fillForm();

    scanClosingFigures(
        [&] {
            const std::vector<QWidget*> figures = openFigures();
            for (QWidget* figure : figures) {
                SCOPED_TRACE(figure->windowTitle().toStdString());
                const QSize image = figureImageSize(*figure);
                EXPECT_TRUE(image == QSize(960, 480) || image == QSize(960, 528));
                const QRect shown = figure->geometry();
                EXPECT_GE(shown.width(), image.width() * 2 / 3) << "too small to read";
                EXPECT_LE(shown.width(), image.width());
                EXPECT_TRUE(screen.contains(shown)) << "off the screen";
            }
            // Save figure: the dialog starts in the customer folder and the file has the image's pixels,
            // whatever the window's size.
            QWidget* first = figures.front();
            QAction* save = first->actions().front();
            bool answered = false;
            QTimer dialogWatch;
            QObject::connect(&dialogWatch, &QTimer::timeout,
                             [&] { answerSaveDialog(customerFolder(), "Acme-map-1.png", answered); });
            dialogWatch.start(50);
            save->trigger();
            dialogWatch.stop();
            EXPECT_TRUE(answered) << "no save dialog";
            const QImage saved(qPath(customerFolder() / "Acme-map-1.png"));
            EXPECT_EQ(saved.size(), QSize(960, 480));
        },
        [] {});
}

TEST_F(EndToEnd, ThreeUnusableEntriesAreShownAtOnceMarkedAndFocusedOnTheFirst) {
    type("customerName", "Acme");
    type("latitude", "123.5");
    type("longitude", "80,194524");
    QTest::mouseClick(button("scan"), Qt::LeftButton);
    waitForTheAction();
    EXPECT_EQ(status(), "Profile Scan failed: 3 entries cannot be used:\n"
                        "Depth Range is empty: it must be a whole number of metres from 2 up\n"
                        "Latitude must be a number of degrees from -90 to 90, got 123.5\n"
                        "Longitude '80,194524' has a decimal comma: use a decimal point: 80.194524");
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    EXPECT_EQ(QApplication::focusWidget(), field("depthRange"));
    for (QLineEdit* entry : window_->findChildren<QLineEdit*>()) {
        const std::string name = entry->objectName().toStdString();
        const bool refused = name == "depthRange" || name == "latitude" || name == "longitude";
        EXPECT_EQ(isMarkedRefused(*entry), refused) << name;
        if (refused) {
            EXPECT_NE(entry->palette().color(QPalette::Base),
                      field("customerName")->palette().color(QPalette::Base))
                << name << " looks like the others";
        }
    }
    EXPECT_FALSE(fs::exists(customerFolder()));

    // Each mark lasts until its entry is edited.
    QTest::keyClick(field("latitude"), Qt::Key_Backspace);
    EXPECT_FALSE(isMarkedRefused(*field("latitude")));
    EXPECT_EQ(field("latitude")->palette().color(QPalette::Base),
              field("customerName")->palette().color(QPalette::Base));
    EXPECT_TRUE(isMarkedRefused(*field("longitude")));
    EXPECT_TRUE(isMarkedRefused(*field("depthRange")));
}

// A rescan asks whether to replace the files only once the entries are usable, and Return keeps them.
TEST_F(EndToEnd, TheRescanQuestionComesAfterTheEntriesAreCheckedAndReturnKeepsTheFiles) {
    fillForm();
    scanClosingFigures([] {}, [] {});
    replaceQuestions_ = 0;
    const std::map<std::string, std::string> kept = filesOf(customerFolder());

    field("latitude")->setText(QStringLiteral("123.5"));
    QTest::mouseClick(button("scan"), Qt::LeftButton);
    QTest::qWait(100);
    auto* question = window_->findChild<QMessageBox*>(QStringLiteral("replaceQuestion"));
    EXPECT_TRUE(question == nullptr || !question->isVisible()) << "asked before the entries were checked";
    EXPECT_EQ(status(),
              "Profile Scan failed: Latitude must be a number of degrees from -90 to 90, got 123.5");
    EXPECT_TRUE(isMarkedRefused(*field("latitude")));
    EXPECT_FALSE(window_->actionRunning());

    field("latitude")->setText(QStringLiteral("12.5"));
    QTest::mouseClick(button("scan"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return (question = window_->findChild<QMessageBox*>(QStringLiteral("replaceQuestion"))) &&
               question->isVisible();
    }));
    ASSERT_NE(question->defaultButton(), nullptr);
    EXPECT_EQ(question->defaultButton()->text(), "Cancel");
    QTest::keyClick(question, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return status() == QStringLiteral("Profile Scan not started: the files were kept"); }));
    EXPECT_EQ(filesOf(customerFolder()), kept);
}

// The four remembered entries follow one rule in a run and from one run to the next: what a scan would use,
// the typed text or, for an emptied entry, the last scan's value; Clear forgets them for both.
TEST_F(EndToEnd, RememberedEntriesKeepWhatAScanWouldUseUntilClear) {
    fillForm();
    scanClosingFigures([] {}, [] {});
    field("surveyorName")->clear();
    field("locationName")->setText(QStringLiteral("Pier"));
    QTest::mouseClick(button("email"), Qt::LeftButton); // any action keeps the entries as it starts
    waitForTheAction();
    std::map<Entry, std::string> remembered = readRememberedEntries(rememberedEntriesFile());
    EXPECT_EQ(remembered[Entry::surveyorName], "Dev Raman")
        << "the emptied entry forgot the last scan's value";
    EXPECT_EQ(remembered[Entry::locationName], "Pier");
    EXPECT_EQ(remembered[Entry::recipientAddress], "office@example.com");

    QTest::mouseClick(button("clear"), Qt::LeftButton);
    remembered = readRememberedEntries(rememberedEntriesFile());
    EXPECT_TRUE(remembered[Entry::surveyorName].empty());
    EXPECT_TRUE(remembered[Entry::locationName].empty());
}

// Keys from the X server, as the operator's keyboard gives them, into a window as small as a 1024x600
// screen at twice the scale leaves: the first Tab reaches Customer Name and every typed letter lands in the
// entry in focus, while the status line below the scrolling form stays whole in view.
TEST_F(EndToEnd, KeysTypedThroughTheXServerReachTheEntriesOfASmallWindow) {
    window_->resize(500, 260);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    QTest::qWait(100);
    ASSERT_EQ(runTool("xdotool", {"key", "Tab", "type", "--delay", "20", "Acme"}).exitCode, 0);
    ASSERT_EQ(runTool("xdotool", {"key", "Return", "type", "--delay", "20", "Dev Raman"}).exitCode, 0);
    ASSERT_EQ(runTool("xdotool", {"key", "Tab", "type", "--delay", "20", "300"}).exitCode, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return field("depthRange")->text() == "300"; }, 5000))
        << "Customer Name \"" << field("customerName")->text().toStdString() << "\", Surveyor Name \""
        << field("surveyorName")->text().toStdString() << "\"";
    EXPECT_EQ(field("customerName")->text(), "Acme");
    EXPECT_EQ(field("surveyorName")->text(), "Dev Raman");
    EXPECT_TRUE(field("depthRange")->hasFocus());
    StatusLine* status = window_->statusLine();
    EXPECT_TRUE(window_->rect().contains(status->geometry())) << "the status line is cut";
    EXPECT_EQ(status->visibleRegion(), QRegion(status->rect())) << "part of the status line is hidden";
}

} // namespace
} // namespace survey
