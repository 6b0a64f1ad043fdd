/*
 * Drives real FormWindow objects with key and mouse events and checks what an operator would meet:
 * texts, focus, geometry, painted pixels and the outcome of actions. A fixture holds the callbacks
 * behind the buttons and replaces the scan and the desktop's URL opener with fakes that count or
 * record calls. Tests needing other callbacks change that set first and then build a new window
 * from it. Jobs run away from the window's thread, so tests spin the event loop until a flag, the
 * status line or the end of the action shows up. The last test needs no window and checks figure
 * placement as plain rectangle arithmetic.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <stdexcept>
#include <utility>

#include "app/about_box.h"
#include "app/figure_placement.h"
#include "app/form_window.h"
#include "app/window_state.h"
#include "core/settings.h"
#include "job_bodies.h"
#include "maps/figure_registry.h"
#include "support/environment_value.h"
#include "support/temp_dir.h"

namespace survey {
namespace {

// Gives a test an exposed window whose scan reports an empty form and whose URL opener records the
// address. Focus checks rely on the window being active, hence the activateWindow() in the
// constructor; tests that depend on it most also wait for the activation.
class FormWindowTest : public ::testing::Test {
protected:
    FormWindowTest() {
        // Shows an error and returns an outcome whose third field is true, which the status line
        // presents as a failure; the jobs below that return false there appear as successes. Tests
        // comparing the error label or the status text depend on these exact words.
        actions_.scan = testing::formJob([this](FormView& form, JobServices&) {
            ++scans_;
            form.showError("Fill the form above to Proceed");
            return ActionOutcome{"Profile Scan stopped: every entry of the form is empty", {}, true, {}};
        });
        // Records the address before deciding whether anything opened, so opened_ also holds
        // addresses that nothing took. The flag is read at the time of the call, so a test can
        // flip browserStarts_ without building a new window.
        actions_.openUrl = [this](const QUrl& url, const std::function<void()>& nothingOpened) {
            opened_.push_back(url);
            if (!browserStarts_)
                nothingOpened();
        };
        window_ = std::make_unique<FormWindow>(actions_, "https://maps.example.com");
        window_->show();
        window_->activateWindow();
        // An EXPECT, since the fatal assertions return from their function with a value expression
        // and so do not compile in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        QApplication::processEvents();
    }

    QLineEdit* field(Entry entry) { return window_->entry(entry); }
    template <typename T> T* child(const char* name) {
        // Searches the whole tree below the window by object name, which makes the names part of
        // what these tests hold fixed. A missing name is reported with a non-fatal check, as a
        // function returning a value cannot use the fatal ones.
        T* widget = window_->findChild<T*>(QString::fromUtf8(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    /// Clicks the button and lets the event loop run until the action it started has ended.
    void clickAndWait(const char* name) {
        // The click has to have set actionRunning() by the time it returns: the wait below looks
        // at the condition first and ends at once when it is already false. A timeout ends this
        // helper alone, and the calling test goes on to its own checks.
        QTest::mouseClick(child<QPushButton>(name), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window_->actionRunning(); }, 10000));
    }
    // Gives each entry its own name as text, so that two entries mixed up would show in a
    // comparison; the test of the remembered entries compares against exactly these names.
    void fillAll() {
        for (const Entry entry : allEntries)
            field(entry)->setText(QString::fromUtf8(entryName(entry).data()));
    }

    // Declared before window_, so it is destroyed after the window built from it.
    FormActions actions_;
    // Assigning a new window builds it before the old one is destroyed. Pointers to widgets of the
    // old window, such as its status line, are dangling afterwards and must be fetched again.
    std::unique_ptr<FormWindow> window_;
    // Atomic because the job raises it on its own thread while the test and the placeholder
    // callback read it.
    std::atomic<int> scans_{0};
    // Addresses in the order they were handed to openUrl. Tests clear it, or build on its size, to
    // tell a new call from an earlier one.
    std::vector<QUrl> opened_;
    // When false, openUrl calls nothingOpened, the report of a desktop with no program for the
    // address.
    bool browserStarts_ = true;
};

// The words of the links the status line shows, in order.
QStringList linkWords(const StatusLine* status) {
    // Returned as a list so that a test can compare number, order and wording of the links in a
    // single check.
    QStringList words;
    for (const StatusLink* link : status->shownLinks())
        words << link->text();
    return words;
}

TEST_F(FormWindowTest, WindowTitleSizeAndNoInitialFocus) {
    EXPECT_EQ(window_->windowTitle(), "Survey Form");
    // 900x600, or the least size that shows the whole grid when the fonts need more, on a screen that
    // holds it; on a smaller screen as much as the screen holds, with room for a frame.
    const QSize wanted = QSize(900, 600).expandedTo(child<QWidget>("form")->minimumSizeHint());
    // Just the size is kept, so the rectangles compared below start at 0,0 wherever the screen's
    // free area begins.
    const QSize room = window_->screen()->availableGeometry().size();
    // 16 and 48 pixels are the allowance for the frame. A wanted 900x600 needs 916x648 free: a
    // 1920x1080 area takes the exact check, an 800x600 area the one that asks the framed window to
    // fit.
    if (wanted.width() + 16 <= room.width() && wanted.height() + 48 <= room.height())
        EXPECT_EQ(window_->size(), wanted);
    else
        EXPECT_TRUE(QRect(QPoint(), room).contains(QRect(QPoint(), window_->size() + QSize(16, 48))))
            << window_->width() << "x" << window_->height() << " on " << room.width() << "x" << room.height();
    EXPECT_EQ(window_->palette().color(QPalette::Window), QColor(144, 238, 144));
    // Runs the event loop a little longer, so that a focus given late, by an event still queued
    // when the window was exposed, would be caught too.
    QTest::qWait(20);
    for (const Entry entry : allEntries)
        EXPECT_FALSE(field(entry)->hasFocus()) << entryName(entry);
}

TEST_F(FormWindowTest, WidgetsSitInTheirGridCells) {
    struct Case {
        const char* name;
        int row;
        int column;
    };
    // A sample of cells as object name, row and column, covering labels, entries, buttons and the
    // error label. Moving one of these widgets in the grid means changing its row here.
    const Case cases[] = {
        {"heading", 0, 1},         {"customerNameLabel", 1, 0},
        {"customerName", 1, 1},    {"surveyorName", 2, 1},
        {"depthRangeLabel", 3, 0}, {"latitude", 4, 1},
        {"passCodeLabel", 7, 0},   {"locationName", 9, 1},
        {"clear", 10, 1},          {"scan", 11, 2},
        {"email", 12, 1},          {"geo", 12, 2},
        {"error", 15, 0},
    };
    auto* grid = window_->findChild<QGridLayout*>();
    ASSERT_NE(grid, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* widget = child<QWidget>(c.name);
        // indexOf() gives -1 for a widget that the layout does not hold, and getItemPosition()
        // below needs a valid index, so the check in between is fatal.
        const int index = grid->indexOf(widget);
        ASSERT_GE(index, 0);
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(column, c.column);
        // The alignment belongs to the layout item, not the widget: with it the widget keeps its
        // own size in the middle of the cell instead of being stretched over it.
        EXPECT_EQ(grid->itemAt(index)->alignment(), Qt::AlignCenter);
    }
    // Rows 13 and 14 are empty: the error label follows the buttons of row 12 directly.
    EXPECT_LT(child<QWidget>("error")->geometry().top() - child<QWidget>("geo")->geometry().bottom(), 30);
}

TEST_F(FormWindowTest, LabelAndButtonTextsKeepTheirBlanks) {
    EXPECT_EQ(child<QLabel>("heading")->text(), "Input");
    EXPECT_EQ(child<QLabel>("recipientAddressLabel")->text(), "To Email id");
    // The trailing blanks are part of the visible text and are compared exactly; the names read
    // out to assistive tools are checked without them in a later test.
    EXPECT_EQ(child<QPushButton>("clear")->text(), "Clear       ");
    EXPECT_EQ(child<QPushButton>("scan")->text(), "Profile Scan");
    EXPECT_EQ(child<QPushButton>("email")->text(), "Send Report ");
    EXPECT_EQ(child<QPushButton>("geo")->text(), "Geo-Location ");
    // "Geo-Location " has 13 characters against the 12 of "Profile Scan", so equal widths do not
    // follow from the texts and have to be set by the form.
    EXPECT_EQ(child<QPushButton>("geo")->width(), child<QPushButton>("scan")->width());
}

// The first and last pixel columns where `entry` looks different once it holds `text`: where the
// operator sees the text.
std::pair<int, int> textColumns(QLineEdit& entry, const QString& text) {
    // Compares two renderings of the same widget, one empty and one filled, and keeps the
    // outermost columns that differ. A placeholder would be painted in the empty image and count
    // as a difference. The entry is left holding the text. If nothing differs the result is the
    // image's width and -1.
    entry.clear();
    const QImage empty = entry.grab().toImage();
    entry.setText(text);
    const QImage filled = entry.grab().toImage();
    int first = filled.width();
    int last = -1;
    // Scans all rows, since the glyph that reaches farthest left or right may do so at any height.
    for (int y = 0; y < filled.height(); ++y)
        for (int x = 0; x < filled.width(); ++x)
            if (filled.pixel(x, y) != empty.pixel(x, y)) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    return {first, last};
}

TEST_F(FormWindowTest, ALongTextShows200PixelsMoreThanInAPlainEntryFromTheSameStart) {
    // The reference entry has no parent and is never shown, so no layout gives it a size; grab()
    // renders it all the same once it has its own size hint.
    QLineEdit plain;
    plain.resize(plain.sizeHint());
    // 200 wide letters overflow both kinds of entry, so the columns measured are the limits of the
    // visible text area and not the end of the text.
    const QString longText(200, QLatin1Char('W'));
    const auto [plainFirst, plainLast] = textColumns(plain, longText);
    for (const Entry entry : allEntries) {
        SCOPED_TRACE(entryName(entry));
        if (field(entry)->echoMode() != QLineEdit::Normal)
            continue; // masked: the dots are not the text's glyphs
        const auto [first, last] = textColumns(*field(entry), longText);
        // With the plain entry differing in columns 4 to 140, an entry of the form has to differ
        // in columns 4 to 340: the same start, and a span of 336 instead of 136.
        EXPECT_EQ(first, plainFirst);
        EXPECT_EQ(last - first, plainLast - plainFirst + 200);
    }
}

TEST_F(FormWindowTest, PassCodeIsMaskedButReadsAsTyped) {
    // Typed through key events rather than setText(), blank included, so the path an operator uses
    // is the one tested. The display differs from the text, while entryText() still gives what was
    // typed.
    QTest::keyClicks(field(Entry::passCode), "s3cret word");
    EXPECT_EQ(field(Entry::passCode)->echoMode(), QLineEdit::Password);
    EXPECT_NE(field(Entry::passCode)->displayText(), "s3cret word");
    EXPECT_EQ(window_->entryText(Entry::passCode), "s3cret word");
}

TEST_F(FormWindowTest, ReturnMovesFocusDownTheForm) {
    // Stops one short of the end, because each step compares an entry with its successor. The
    // order of allEntries therefore has to be the order in which Return walks the form.
    for (std::size_t i = 0; i + 1 < allEntries.size(); ++i) {
        field(allEntries[i])->setFocus();
        QTest::keyClick(field(allEntries[i]), Qt::Key_Return);
        EXPECT_TRUE(field(allEntries[i + 1])->hasFocus()) << entryName(allEntries[i]);
    }
    // The last entry has no successor: Return leaves the focus there and neither wraps to the top
    // nor moves on to a button.
    field(Entry::locationName)->setFocus();
    QTest::keyClick(field(Entry::locationName), Qt::Key_Return);
    EXPECT_TRUE(field(Entry::locationName)->hasFocus());
}

// From a window with no focused entry, the first Tab reaches Customer Name, not the status row below the
// form; the row's About comes after the form's buttons, and the next Tab starts over.
TEST_F(FormWindowTest, TabFollowsTheFormThenTheStatusRow) {
    // The About button exists only in a window built with these facts, so they are set before the
    // new window is made.
    actions_.about = [] { return AboutFacts{"1.2.3", "settings.ini", "outbox"}; };
    window_ = std::make_unique<FormWindow>(actions_, "https://maps.example.com");
    window_->show();
    window_->activateWindow();
    // focusWidget() is null while no window of the application is active, and the loop below sends
    // its keys to whatever it returns. Exposure alone would not be enough here.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    ASSERT_EQ(QApplication::focusWidget(), window_.get());
    std::vector<std::string> order;
    // There are 14 stops, nine entries, four buttons and About, so the 15th Tab shows the wrap
    // back to the first entry. No links are shown, which would add stops to the status row.
    for (int i = 0; i < 15; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order.push_back(QApplication::focusWidget()->objectName().toStdString());
    }
    const std::vector<std::string> expected{
        "customerName", "surveyorName",  "depthRange",  "latitude",
        "longitude",    "senderAddress", "passCode",    "recipientAddress",
        "locationName", "clear",         "scan",        "email",
        "geo",          "about",         "customerName"};
    EXPECT_EQ(order, expected);
}

TEST_F(FormWindowTest, ClearEmptiesEveryEntryButThePassCode) {
    fillAll();
    // Puts the focus on an entry first, because the click that follows must leave it there; a
    // button that takes focus on a click would fail the last check.
    field(Entry::depthRange)->setFocus();
    QTest::mouseClick(child<QPushButton>("clear"), Qt::LeftButton);
    for (const Entry entry : allEntries) {
        const bool kept = entry == Entry::passCode;
        // One comparison covers both directions: the pass code has to keep its text, and the
        // others have to lose theirs.
        EXPECT_EQ(field(entry)->text().isEmpty(), !kept) << entryName(entry);
    }
    EXPECT_TRUE(field(Entry::depthRange)->hasFocus()) << "Clear must not move the focus";
}

TEST_F(FormWindowTest, ErrorLabelStartsDarkGreenAndKeepsTheErrorStyle) {
    auto* error = child<QLabel>("error");
    EXPECT_EQ(error->text(), "For any error message-see here");
    // The label starts on dark green and turns red with the first error, while its light green
    // text colour stays the same in both states.
    EXPECT_EQ(error->palette().color(QPalette::Window), QColor(0, 100, 0));
    EXPECT_EQ(error->palette().color(QPalette::WindowText), QColor(144, 238, 144));
    EXPECT_EQ(error->font().pointSize(), 20);
    EXPECT_TRUE(error->font().bold() && error->font().italic());

    clickAndWait("scan");
    EXPECT_EQ(scans_, 1);
    EXPECT_EQ(error->text(), "Fill the form above to Proceed");
    EXPECT_EQ(error->palette().color(QPalette::Window), QColor(255, 0, 0));
    EXPECT_EQ(error->palette().color(QPalette::WindowText), QColor(144, 238, 144));

    // Clear acts on the entries and leaves the label alone: both the message and the red
    // background survive it.
    QTest::mouseClick(child<QPushButton>("clear"), Qt::LeftButton);
    EXPECT_EQ(error->text(), "Fill the form above to Proceed");
    EXPECT_EQ(error->palette().color(QPalette::Window), QColor(255, 0, 0));
}

TEST_F(FormWindowTest, GeoLocationOpensThePlaceSearchAsTyped) {
    struct Case {
        const char* place;
        const char* url;
    };
    // Expected addresses are in the form QUrl::toString() gives, where a blank is shown as a
    // blank. The characters ? and # must stay as %3F and %23, or the rest of the place would
    // become a query or a fragment. An empty place still ends in the slash.
    const Case cases[] = {
        {"", "https://maps.example.com/maps/place/"},
        {"Two Words", "https://maps.example.com/maps/place/Two Words"},
        {"Chennai?x=1#top", "https://maps.example.com/maps/place/Chennai%3Fx=1%23top"},
    };
    for (const auto& c : cases) {
        // Emptied per case so that the size check proves exactly one opening for each click.
        opened_.clear();
        field(Entry::locationName)->setText(QString::fromUtf8(c.place));
        QTest::mouseClick(child<QPushButton>("geo"), Qt::LeftButton);
        ASSERT_EQ(opened_.size(), 1u);
        EXPECT_EQ(opened_[0].toString(), c.url);
        // Checked apart from the full text, so that nothing typed as a place can move the address
        // to another host.
        EXPECT_EQ(opened_[0].host(), "maps.example.com");
    }
}

TEST_F(FormWindowTest, ClosingTheFormClosesTheFigureWindows) {
    // Registering takes over ownership and hands back a plain pointer, which is good for as long
    // as the figure lives.
    QWidget* figure = registerFigure(std::make_unique<QWidget>());
    figure->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(figure));
    window_->close();
    // Has to be read before the deferred deletes are run in the next step, after which the pointer
    // may no longer refer to a widget.
    EXPECT_FALSE(figure->isVisible());
    // Carries out pending deleteLater() requests now; processEvents() does not handle that kind of
    // event. After this the registry has to be empty.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(openFigures().empty());
}

TEST_F(FormWindowTest, StatusLineIsARowOfTheWindowBelowTheScrollingForm) {
    StatusLine* status = window_->statusLine();
    // Outside the scroll area, with the Cancel button beside it: never scrolled away.
    EXPECT_FALSE(child<QWidget>("formScroll")->isAncestorOf(status));
    // Both widgets are direct children of the window, which also puts their geometry in the same
    // coordinates as the scroll area's, as the comparison of edges below needs.
    EXPECT_EQ(status->parentWidget(), window_.get());
    EXPECT_EQ(child<QWidget>("cancel")->parentWidget(), window_.get());
    EXPECT_GE(status->geometry().top(), child<QWidget>("formScroll")->geometry().bottom());

    // However long the text, no widget of the grid moves.
    std::map<QString, QRect> before;
    // Geometry is stored under the object name, so the direct children of the form need distinct
    // names: two unnamed ones would share a slot and compare against the wrong rectangle.
    for (QWidget* widget :
         window_->findChild<QWidget*>("form")->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        before[widget->objectName()] = widget->geometry();
    // 400 letters without a blank are the hard case for a layout, as such a run offers no ordinary
    // place to wrap and could push its neighbours wide.
    status->say(QString(400, QLatin1Char('x')) + QStringLiteral(" /a/very/long/folder/name"),
                StatusLine::Look::Failure, QStringLiteral("/a/very/long/folder/name"));
    // Lets a layout request caused by the new text take effect; without it the rectangles would be
    // compared before anything had a chance to move.
    QApplication::processEvents();
    for (QWidget* widget : window_->findChild<QWidget*>("form")->findChildren<QWidget*>(
             QString(), Qt::FindDirectChildrenOnly)) {
        if (widget != status) {
            EXPECT_EQ(widget->geometry(), before[widget->objectName()]) << widget->objectName().toStdString();
        }
    }
}

// WCAG 2 contrast ratio of two opaque colours.
double contrast(const QColor& a, const QColor& b) {
    // Each channel is turned from its stored value into linear light before weighting. Green
    // counts most and blue least, so two colours of equal channel sums can differ widely in
    // luminance.
    auto luminance = [](const QColor& c) {
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // Puts the brighter colour on top, so the order of the arguments does not matter and the
    // result is at least 1: equal colours give 1, black on white gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST_F(FormWindowTest, StatusLineIsReadableInEveryLook) {
    StatusLine* status = window_->statusLine();
    const QColor background = window_->palette().color(QPalette::Window);
    for (const auto look : {StatusLine::Look::Working, StatusLine::Look::Success, StatusLine::Look::Notice,
                            StatusLine::Look::Failure}) {
        status->say(QStringLiteral("text"), look);
        // 4.5 is the WCAG AA minimum for text of ordinary size. A new look should be added to the
        // list above so that its colour is measured too.
        EXPECT_GE(contrast(status->textLabel()->palette().color(QPalette::WindowText), background), 4.5);
    }
    // The contrast was measured against the window's colour, which holds only while the line
    // paints no background of its own.
    EXPECT_FALSE(status->autoFillBackground()) << "the line stands on the form's own background";
}

TEST_F(FormWindowTest, ReturnOrEnterOnAFocusedButtonPressesIt) {
    auto* scan = child<QPushButton>("scan");
    scan->setFocus(Qt::TabFocusReason);
    // Qt's push buttons answer to Space by themselves; Return outside a dialog works only if the
    // form arranges it. The key starts a job, hence the wait before counting.
    QTest::keyClick(scan, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window_->actionRunning(); }));
    EXPECT_EQ(scans_, 1);
    auto* geo = child<QPushButton>("geo");
    geo->setFocus(Qt::TabFocusReason);
    // The keypad's Enter is a different key code from Return and arrives with the keypad modifier,
    // so it is tried separately. Opening the map runs no job, and its effect can be checked at
    // once.
    QTest::keyClick(geo, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(opened_.size(), 1u);
    // Return in an entry still only moves the focus.
    field(Entry::customerName)->setFocus();
    QTest::keyClick(field(Entry::customerName), Qt::Key_Return);
    EXPECT_EQ(scans_, 1);
    EXPECT_TRUE(field(Entry::surveyorName)->hasFocus());
}

TEST_F(FormWindowTest, TheFocusedButtonIsMarked) {
    auto* email = child<QPushButton>("email");
    // Moves the focus elsewhere and lets the repaint happen, so that the first image shows the
    // button without its mark.
    field(Entry::customerName)->setFocus();
    QApplication::processEvents();
    const QImage plain = email->grab().toImage();
    email->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    // Fatal, because a button that never got the focus would make the comparison of the images
    // meaningless.
    ASSERT_TRUE(email->hasFocus());
    EXPECT_NE(email->grab().toImage(), plain);
    // The image is measured in device pixels and the button in logical ones: at a ratio of 2, an
    // image of 240x60 belongs to a button of 120x30.
    EXPECT_EQ(email->size(), plain.size() / plain.devicePixelRatio())
        << "the mark must not resize the button";
}

TEST_F(FormWindowTest, OnASmallScreenTheFormScrollsAndNothingIsCut) {
    // Uses a real error message, so the label has the width it takes in use when the sizes are
    // compared below.
    child<QLabel>("error")->setText(QStringLiteral("Fill the form above to Proceed"));
    // As on a 1080-line screen at twice the scale: less room than the form needs.
    window_->resize(1, 1);
    QApplication::processEvents();
    // The request for 1x1 is held at the window's own minimum, which puts the form in the smallest
    // view it can get.
    EXPECT_GT(window_->width(), 1);
    auto* scroll = child<QScrollArea>("formScroll");
    QWidget* form = child<QWidget>("form");
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
    EXPECT_TRUE(scroll->horizontalScrollBar()->isVisible());
    // Tab to the last button scrolls it into view.
    child<QPushButton>("geo")->setFocus(Qt::TabFocusReason);
    // Asks for the scroll directly; that the focus alone brings a widget into view is checked in
    // the test of the small window size below.
    scroll->ensureWidgetVisible(child<QPushButton>("geo"));
    QApplication::processEvents();
    EXPECT_FALSE(child<QPushButton>("geo")->visibleRegion().isEmpty());
    for (QWidget* widget : form->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        SCOPED_TRACE(widget->objectName().toStdString());
        // Geometry and rect() are both in the form's coordinates, so this holds wherever the view
        // is scrolled to: the form keeps its full size behind the scroll bars instead of squeezing
        // its children.
        EXPECT_TRUE(form->rect().contains(widget->geometry()));
        if (widget != window_->statusLine()) {
            // Widths have to reach the full size hint, since a narrower widget would cut its text;
            // heights may shrink as far as the minimum hint.
            EXPECT_GE(widget->width(), widget->sizeHint().width());
            EXPECT_GE(widget->height(), widget->minimumSizeHint().height());
        }
    }
}

// A 1024x600 screen at twice the scale leaves about 500x260 for the window: the form scrolls, the focused
// entry or button scrolls wholly into view, and the status line, wrapped to the window's width with its
// links, stays whole in view wherever the form is scrolled to.
TEST_F(FormWindowTest, AtASmallWindowSizeTheStatusLineAndTheFocusedWidgetAreWhollyInView) {
    StatusLine* status = window_->statusLine();
    // Said before the resize, so the wrapped height has to follow the new width and cannot be
    // settled once when the text is set.
    status->say(QStringLiteral("Profile Scan of Acme finished: 6 files in /home/crew/surveys/Acme, and the "
                               "archive Acme.zip beside it"),
                StatusLine::Look::Success, QStringLiteral("/home/crew/surveys/Acme"),
                QStringLiteral("/home/crew/surveys/Acme/Acme.pdf"));
    window_->resize(500, 260);
    auto* scroll = child<QScrollArea>("formScroll");
    // The top entry and the last button pull the view to opposite ends of the form. The casts give
    // the two pointers the common type that the list needs.
    for (QWidget* focused : {static_cast<QWidget*>(field(Entry::customerName)),
                             static_cast<QWidget*>(child<QPushButton>("geo"))}) {
        SCOPED_TRACE(focused->objectName().toStdString());
        focused->setFocus(Qt::TabFocusReason);
        // The scroll may follow the focus only after some events, so the test waits until some
        // part of the widget shows before it asks for the whole.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !focused->visibleRegion().isEmpty(); }));
        EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
        EXPECT_TRUE(window_->rect().contains(status->geometry())) << "the status line is cut";
        // An equal region means that no ancestor clips the line and no sibling covers it;
        // containment in the window, checked just above, would miss a covered part.
        EXPECT_EQ(status->visibleRegion(), QRegion(status->rect())) << "part of the status line is hidden";
        // heightForWidth() is what the wrapped text needs at the present width; less height would
        // cut its last row.
        EXPECT_GE(status->height(), status->heightForWidth(status->width())) << "the wrapped text is cut";
        EXPECT_GE(status->geometry().top(), scroll->geometry().bottom());
        // Maps the widget's corner through the scrolled form into the viewport, where the visible
        // area is simply rect().
        const QRect inView(focused->mapTo(scroll->viewport(), QPoint(0, 0)), focused->size());
        EXPECT_TRUE(scroll->viewport()->rect().contains(inView)) << "the focused widget is cut";
        for (StatusLink* link : status->shownLinks())
            EXPECT_EQ(link->visibleRegion(), QRegion(link->rect())) << link->text().toStdString();
    }
}

// The focus of a disabled button passes to no widget that a key would act on: not About, not a link.
TEST_F(FormWindowTest, DuringAnActionTheFocusRestsWhereNoKeyActs) {
    // Shared by reference with the job's thread. The test waits for the end of the action before
    // it returns, so the flag outlives its use there.
    std::atomic<bool> waiting{false};
    actions_.scan = testing::formJob([&](FormView&, JobServices& job) {
        waiting = true;
        // Up to 30 seconds, but cancelling ends it early. The length makes sure that the action is
        // still running during the checks below.
        job.pause.wait(std::chrono::seconds(30));
        return ActionOutcome{"done", {}, false, {}};
    });
    actions_.about = [] { return AboutFacts{"1.2.3", "settings.ini", "outbox"}; };
    window_ = std::make_unique<FormWindow>(actions_, "https://maps.example.com");
    window_->show();
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    fillAll();
    // Puts a link into the status row, so that a wrong choice of the next focus has both a link
    // and About to land on.
    window_->statusLine()->say(QStringLiteral("earlier"), StatusLine::Look::Success,
                               QStringLiteral("/surveys"));
    auto* scan = child<QPushButton>("scan");
    scan->setFocus(Qt::TabFocusReason);
    QTest::keyClick(scan, Qt::Key_Return);
    // Waits for the job itself and not merely for the key press, so the button is already disabled
    // and its focus has moved on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return waiting.load(); }));
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    // The text label is a harmless place for the focus: it takes keys without pressing anything,
    // as the Space below shows.
    EXPECT_EQ(focused, window_->statusLine()->textLabel()) << focused->objectName().toStdString();
    QTest::keyClick(focused, Qt::Key_Space);
    EXPECT_EQ(window_->findChild<QMessageBox*>("aboutBox"), nullptr) << "a Space opened About over the wait";
    // Ends the wait without pressing Cancel, so the focus is not moved by the test itself before
    // the check that it returns to the button which started the action.
    window_->cancelAction();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window_->actionRunning(); }));
    EXPECT_EQ(QApplication::focusWidget(), scan) << "the focus does not come back";
}

// Wider than the form, the window shows it centred across its width; narrower, the focused entry scrolls
// into view.
TEST_F(FormWindowTest, TheFormIsCentredInAWideWindowAndTheFocusedEntryStaysInView) {
    window_->resize(1600, 700);
    QApplication::processEvents();
    auto* form = child<QWidget>("form");
    // Starts as a null rectangle, which a union ignores, and grows to the block that the grid's
    // widgets cover together.
    QRect cells;
    for (QWidget* widget : form->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        cells |= widget->geometry();
    // Compares the middle of the widgets with the middle of the form; 12 pixels are allowed, as
    // cells of unequal width and rounding shift the block a little.
    EXPECT_NEAR(cells.center().x(), form->width() / 2, 12) << "the form is not centred";

    window_->resize(420, 500);
    QApplication::processEvents();
    QLineEdit* entry = field(Entry::locationName);
    entry->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    auto* viewport = child<QScrollArea>("formScroll")->viewport();
    const QRect shown(entry->mapTo(viewport, QPoint(0, 0)), entry->size());
    // Overlap is enough at this width, where the entry need not fit whole; full containment is
    // asked for in the test of the small window size.
    EXPECT_TRUE(viewport->rect().intersects(shown)) << "the focused entry is out of view";
}

TEST_F(FormWindowTest, DuringAnActionTheFormIsDisabledAndPaintsAndCancelEndsTheWaitAtOnce) {
    std::atomic<bool> waiting{false};
    // Sets waiting only after the step has been reported, so by the time the test sees the flag
    // the progress text is on its way to the window.
    actions_.scan = testing::formJob([&](FormView& form, JobServices& job) {
        ++scans_;
        job.progress.step("Waiting for the unit");
        waiting = true;
        job.pause.wait(std::chrono::seconds(30));
        form.showError("never shown: the wait ends by the cancel");
        return ActionOutcome{"done", {}, false, {}};
    });
    window_ = std::make_unique<FormWindow>(actions_, "https://maps.example.com");
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    fillAll();
    // Plants a message left over from an earlier action, to prove that starting a new one puts the
    // label back to its first text.
    child<QLabel>("error")->setText(QStringLiteral("Sensor 1 Connection Error"));

    QTest::mouseClick(child<QPushButton>("scan"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return waiting.load(); }));
    // The step comes from the job's thread and reaches the label through the event loop, so it is
    // waited for. What follows the colon is left open, and only the beginning is compared.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window_->statusLine()->plainText().startsWith("Waiting for the unit: "); }));
    EXPECT_EQ(child<QLabel>("error")->text(), "For any error message-see here")
        << "an old message stays beside the new action";
    for (const Entry entry : allEntries)
        EXPECT_FALSE(field(entry)->isEnabled()) << entryName(entry);
    for (const char* name : {"clear", "scan", "email", "geo"})
        EXPECT_FALSE(child<QPushButton>(name)->isEnabled()) << name;
    auto* cancel = child<QPushButton>("cancel");
    EXPECT_TRUE(cancel->isVisible() && cancel->isEnabled());
    // The window thread is free: the form paints while the job waits.
    const QImage painted = window_->grab().toImage();
    EXPECT_FALSE(painted.isNull());

    // A steady clock is used, since a change of the system time during the wait must not spoil the
    // measured span.
    const auto pressed = std::chrono::steady_clock::now();
    QTest::keyClick(window_.get(), Qt::Key_Escape);
    // 2 seconds to give up and 1 second as the real limit below, both far under the job's 30, so
    // an ending by timeout cannot pass for a cancel.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window_->actionRunning(); }, 2000));
    const auto took = std::chrono::steady_clock::now() - pressed;
    EXPECT_LT(took, std::chrono::milliseconds(1000));
    // The cancel decides what is shown: neither the job's "done" nor its late showError() reaches
    // the window, although both stand after the wait in the job.
    EXPECT_EQ(window_->statusLine()->plainText(), "Profile Scan cancelled");
    EXPECT_EQ(window_->statusLine()->look(), StatusLine::Look::Failure);
    EXPECT_EQ(child<QLabel>("error")->text(), "For any error message-see here");
    for (const Entry entry : allEntries)
        EXPECT_TRUE(field(entry)->isEnabled()) << entryName(entry);
    EXPECT_FALSE(cancel->isVisible());
    EXPECT_EQ(scans_, 1);
}

TEST_F(FormWindowTest, ACloseDuringAnActionCancelsItAndClosesWhenItHasEnded) {
    std::atomic<bool> waiting{false};
    // The report's job gets the services but no view of the form, unlike the scan's.
    actions_.sendReport = testing::plainJob([&](JobServices& job) {
        waiting = true;
        job.pause.wait(std::chrono::seconds(30));
        return ActionOutcome{"Report sent", {}, false, {}};
    });
    window_ = std::make_unique<FormWindow>(actions_, "https://maps.example.com");
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    QTest::mouseClick(child<QPushButton>("email"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return waiting.load(); }));
    // While the job runs, close() requests the cancel and the window stays open; it goes away by
    // itself once the action has ended. The window object remains, owned by the fixture, so its
    // status line can still be read.
    window_->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window_->isVisible(); }, 2000));
    EXPECT_FALSE(window_->actionRunning());
    EXPECT_EQ(window_->statusLine()->plainText(), "Send Report cancelled");
}

TEST_F(FormWindowTest, OutcomesShowInTheStatusLine) {
    StatusLine* status = window_->statusLine();
    clickAndWait("scan");
    EXPECT_EQ(status->plainText(), "Profile Scan stopped: every entry of the form is empty");
    EXPECT_EQ(status->look(), StatusLine::Look::Failure);

    // No wait is needed: handing over an address is not an action with a job, and its text stands
    // when the click returns.
    QTest::mouseClick(child<QPushButton>("geo"), Qt::LeftButton);
    EXPECT_EQ(status->plainText(), "Geo-Location: the web map was handed to the web browser");
    EXPECT_EQ(status->look(), StatusLine::Look::Success);

    actions_.sendReport = testing::plainJob([](JobServices&) {
        return ActionOutcome{"Report sent to office@example.com", {}, false, {}};
    });
    // The second field becomes the Open folder link and the fourth the Open report link. Left
    // empty, as in the report's outcome above, they add no link.
    actions_.scan = testing::formJob([](FormView&, JobServices&) {
        return ActionOutcome{"Profile Scan of Acme finished", std::string("/surveys/Acme"), false,
                             std::string("/surveys/Acme/Acme.pdf")};
    });
    window_ = std::make_unique<FormWindow>(actions_, "https://maps.example.com");
    // Fetched again because the earlier status line was destroyed together with its window.
    status = window_->statusLine();
    clickAndWait("email");
    EXPECT_EQ(status->plainText(), "Report sent to office@example.com");
    EXPECT_EQ(status->look(), StatusLine::Look::Success);
    clickAndWait("scan");
    EXPECT_EQ(status->plainText(), "Profile Scan of Acme finished");
    EXPECT_EQ(linkWords(status), (QStringList{"Open folder", "Open report"}));
    opened_.clear();
    browserStarts_ = true;
    // Raises the link's signal directly in place of a click. The address travels as a file URL, so
    // the path is compared after converting it back.
    emit status->linkActivated(QStringLiteral("file:///surveys/Acme"));
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0].toLocalFile(), "/surveys/Acme");
}

// With no program on the desktop for a link, the status line says that nothing opened and offers the
// address to copy instead.
TEST_F(FormWindowTest, ALinkNothingOpensSaysSoAndOffersToCopyTheAddress) {
    StatusLine* status = window_->statusLine();
    browserStarts_ = false;
    struct Case {
        const char* name;
        std::function<void()> open;
        QString said;
        QString address;
    };
    // Pairs the way of opening with the text expected and the address to copy. For a folder both
    // use the plain path rather than the file URL, the form a person can paste elsewhere.
    const Case cases[] = {
        {"Geo-Location",
         [this] {
             field(Entry::locationName)->setText(QStringLiteral("Marina Beach"));
             QTest::mouseClick(child<QPushButton>("geo"), Qt::LeftButton);
         },
         "Geo-Location: nothing opened the web map, as no web browser is set up on this desktop",
         "https://maps.example.com/maps/place/Marina Beach"},
        {"Open folder", [status] { emit status->linkActivated(QStringLiteral("file:///surveys/Acme")); },
         "Nothing opened /surveys/Acme, as no program on this desktop opens it", "/surveys/Acme"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.open();
        // The desktop's verdict comes through the event loop.
        EXPECT_TRUE(QTest::qWaitFor([&] { return status->plainText() == c.said; }, 2000))
            << status->plainText().toStdString();
        EXPECT_EQ(status->plainText(), c.said);
        EXPECT_EQ(status->look(), StatusLine::Look::Failure);
        // Fatal, because the key press below takes the first link without a further check.
        ASSERT_EQ(linkWords(status), QStringList{"Copy address"});
        // Emptied so that an address copied in the previous case cannot satisfy the comparison.
        QApplication::clipboard()->clear();
        const std::size_t openedBefore = opened_.size();
        QTest::keyClick(status->shownLinks().front(), Qt::Key_Return);
        EXPECT_EQ(opened_.size(), openedBefore) << "the copy link opened something";
        EXPECT_EQ(QApplication::clipboard()->text(), c.address);
        EXPECT_EQ(status->plainText(), "Copied to the clipboard: " + c.address);
    }
}

// A warning during an action stays in view under its outcome, whether the action went well or not, and
// the next action starts without it.
TEST_F(FormWindowTest, WarningsFollowTheOutcome) {
    // Captured by reference, so the same job succeeds on its first run and throws on its second
    // without a new window.
    bool fail = false;
    actions_.scan = testing::formJob([&fail](FormView&, JobServices& job) {
        // Comes before the point where the job may throw, so the warning exists for both endings.
        job.progress.warn("the Wi-Fi could not go back to Home: refused");
        if (fail)
            throw std::runtime_error("the unit did not answer");
        return ActionOutcome{"Profile Scan of Acme finished", {}, false, {}};
    });
    actions_.sendReport = testing::plainJob([](JobServices&) {
        return ActionOutcome{"Report sent", {}, false, {}};
    });
    window_ = std::make_unique<FormWindow>(actions_, "https://maps.example.com");
    StatusLine* status = window_->statusLine();
    clickAndWait("scan");
    EXPECT_EQ(status->plainText(),
              "Profile Scan of Acme finished\nWarning: the Wi-Fi could not go back to Home: refused");
    EXPECT_EQ(status->look(), StatusLine::Look::Success);
    fail = true;
    // An exception leaving the job becomes the outcome: the action's name, "failed:" and the
    // exception's text, with the warning still on the line after it.
    clickAndWait("scan");
    EXPECT_EQ(status->plainText(), "Profile Scan failed: the unit did not answer\nWarning: the Wi-Fi could "
                                   "not go back to Home: refused");
    EXPECT_EQ(status->look(), StatusLine::Look::Failure);
    clickAndWait("email");
    // Compared as a whole, so a warning left over from the scan would fail here even though the
    // report itself gave none.
    EXPECT_EQ(status->plainText(), "Report sent");
}

TEST_F(FormWindowTest, EntriesAreNamedByTheirLabelsAndButtonsWithoutPadding) {
    for (const Entry entry : allEntries) {
        // Relies on the naming rule of the form: the label of customerName is customerNameLabel,
        // and likewise for the others.
        const std::string label = std::string(entryName(entry)) + "Label";
        EXPECT_EQ(field(entry)->accessibleName(), child<QLabel>(label.c_str())->text()) << label;
    }
    for (const char* name : {"clear", "scan", "email", "geo", "cancel"}) {
        const QString accessible = child<QPushButton>(name)->accessibleName();
        EXPECT_FALSE(accessible.isEmpty()) << name;
        // Equal to its trimmed form means that the blanks that pad the visible text are not read
        // out.
        EXPECT_EQ(accessible, accessible.trimmed()) << name;
    }
    EXPECT_EQ(child<QPushButton>("clear")->accessibleName(), "Clear");
    window_->statusLine()->say(QStringLiteral("Report sent"), StatusLine::Look::Success);
    // The spoken name has to follow the text each time something is said, not keep the value from
    // when the line was built.
    EXPECT_EQ(window_->statusLine()->accessibleName(), "Report sent");
}

TEST_F(FormWindowTest, EmptyEntriesShowWhatTheScanWouldUse) {
    // The answer changes with scans_: 0 while the window is built gives the format, and after one
    // scan the customer name gets the last value. The second placeholder can appear only if the
    // form asks again after the action.
    actions_.placeholder = [this](Entry entry) {
        return entry == Entry::customerName && scans_ > 0
                   ? EntryHint{"Acme (last scan)", true}
                   : EntryHint{std::string("format of ") + entryName(entry).data()};
    };
    window_ = std::make_unique<FormWindow>(actions_, "https://maps.example.com");
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    EXPECT_EQ(field(Entry::customerName)->placeholderText(), "format of customerName");
    EXPECT_EQ(field(Entry::depthRange)->placeholderText(), "format of depthRange");
    clickAndWait("scan");
    EXPECT_EQ(field(Entry::customerName)->placeholderText(), "Acme (last scan)") << "not looked at again";
}

TEST_F(FormWindowTest, TheStatusLineWrapsGrowsAndIsATabStopOnlyWithLinks) {
    StatusLine* status = window_->statusLine();
    status->say(QStringLiteral("short"), StatusLine::Look::Success);
    QApplication::processEvents();
    // The height with a single short text serves as the measure against which the growth is
    // judged.
    const int oneLine = status->height();
    // Without links the text can still be clicked, to select and copy it, but Tab passes it by.
    EXPECT_EQ(status->textLabel()->focusPolicy(), Qt::ClickFocus) << "an invisible Tab stop";
    EXPECT_TRUE(status->shownLinks().empty());
    EXPECT_TRUE(status->textLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);

    // Builds a run of 12 * 30 = 360 letters without a blank, like a long path, which has to break
    // inside itself to stay within the window.
    const QString longText = QStringLiteral("Profile Scan of Acme finished: 6 files in ") +
                             QString(12, QLatin1Char('x')).repeated(30) + QStringLiteral(" beside it");
    status->say(longText, StatusLine::Look::Success, QStringLiteral("/surveys/Acme"),
                QStringLiteral("/surveys/Acme/Acme.pdf"));
    // The new height comes with a later layout pass, so it is awaited; the checks after it compare
    // settled geometry.
    ASSERT_TRUE(QTest::qWaitFor([&] { return status->height() > oneLine; }));
    EXPECT_GE(status->height(), status->heightForWidth(status->width())) << "the wrapped text is cut";
    EXPECT_TRUE(window_->rect().contains(status->geometry()));
    EXPECT_EQ(status->shownLinks().size(), 2u);
}

// The share of a widget's pixels in `colour`.
double shareOf(QWidget* widget, const QColor& colour) {
    // Counts exact matches only: the blended pixels at the edges of letters belong to neither
    // colour, so a filled background gives a large share but not 1.
    const QImage image = widget->grab().toImage();
    int matching = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            matching += QColor(image.pixel(x, y)) == colour;
    return double(matching) / (image.width() * image.height());
}

TEST_F(FormWindowTest, TabReachesEachLinkWhichShowsWhiteOnDarkBlueAndOpensWithReturnOrSpace) {
    StatusLine* status = window_->statusLine();
    status->say(QStringLiteral("Profile Scan of Acme finished"), StatusLine::Look::Success,
                QStringLiteral("/surveys/Acme"), QStringLiteral("/surveys/Acme/Acme.pdf"));
    QApplication::processEvents();
    // These pointers are used across both openings below, so opening a link must leave the shown
    // links in place.
    const std::vector<StatusLink*> links = status->shownLinks();
    ASSERT_EQ(links.size(), 2u);
    const QColor darkBlue(0, 0, 139);
    // Limits of 0.2 without the focus and 0.5 with it leave a wide gap, so fonts and antialiasing
    // do not decide the result.
    EXPECT_LT(shareOf(links[0], darkBlue), 0.2) << "a link without the focus is highlighted";

    auto* geo = child<QPushButton>("geo");
    geo->setFocus(Qt::TabFocusReason);
    QTest::keyClick(geo, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), links[0]) << "Tab after the buttons does not reach Open folder";
    EXPECT_GT(shareOf(links[0], darkBlue), 0.5) << "the focused link is not white on dark blue";
    // Return is tried on the first link and Space on the second; each press has to open its own
    // address exactly once.
    QTest::keyClick(links[0], Qt::Key_Return);
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_.back(), QUrl::fromLocalFile("/surveys/Acme"));

    QTest::keyClick(links[0], Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), links[1]);
    QTest::keyClick(links[1], Qt::Key_Space);
    ASSERT_EQ(opened_.size(), 2u);
    EXPECT_EQ(opened_.back(), QUrl::fromLocalFile("/surveys/Acme/Acme.pdf"));
    for (StatusLink* link : links)
        EXPECT_EQ(link->accessibleName(), link->text());
}

TEST_F(FormWindowTest, AboutShowsTheVersionLicenceAndFilesInUse) {
    EXPECT_EQ(window_->findChild<QPushButton*>("about"), nullptr) << "an About button without facts";
    actions_.about = [] {
        // The angle brackets are deliberate: the box shows rich text, where an unescaped <outbox>
        // would be taken for a tag and vanish from the path.
        return AboutFacts{"1.2.3", "/home/crew/.config/survey-form/settings.ini",
                          "/home/crew/.local/state/survey-form/<outbox>"};
    };
    window_ = std::make_unique<FormWindow>(actions_, "https://maps.example.com");
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    auto* about = child<QPushButton>("about");
    EXPECT_EQ(about->text(), "About");
    QTest::mouseClick(about, Qt::LeftButton);
    QMessageBox* box = nullptr;
    // The pointer is set inside the condition and looked up anew on each try, as the box may
    // appear only after some events. It is not null once the wait has succeeded.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (box = window_->findChild<QMessageBox*>("aboutBox")) && box->isVisible(); }));
    QTextDocument shown;
    // Renders the markup the way the box does, so the parts are searched in what a reader sees and
    // not in the tags.
    shown.setHtml(box->text());
    const QString text = shown.toPlainText();
    for (const char* part : {"Survey Form 1.2.3", "GNU General Public License, version 3",
                             "/home/crew/.config/survey-form/settings.ini",
                             "/home/crew/.local/state/survey-form/<outbox>", "F1"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part << " in\n" << text.toStdString();
    box->close();

    // Calls the text function directly: settings that come from the embedded defaults have no file
    // to name, so the text has to say so in words.
    const QString builtIn = aboutText({"1.2.3", std::string(embeddedDefaultOrigin), "/o"});
    EXPECT_TRUE(builtIn.contains("built-in demonstration settings")) << builtIn.toStdString();
}

TEST_F(FormWindowTest, F1HandsTheUserGuideToTheDesktop) {
    // Without a userGuide callback the key opens nothing, and the status line has to explain why.
    QTest::keyClick(window_.get(), Qt::Key_F1);
    EXPECT_TRUE(opened_.empty());
    EXPECT_EQ(window_->statusLine()->look(), StatusLine::Look::Failure);
    EXPECT_TRUE(window_->statusLine()->plainText().contains("user guide is not installed"));

    actions_.userGuide = [] { return std::optional<std::string>("/usr/share/survey-form/user-guide.md"); };
    window_ = std::make_unique<FormWindow>(actions_, "https://maps.example.com");
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    field(Entry::latitude)->setFocus();
    // Sent to an entry and not to the window, to show that the key works while someone is typing
    // in the form.
    QTest::keyClick(field(Entry::latitude), Qt::Key_F1);
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0], QUrl::fromLocalFile("/usr/share/survey-form/user-guide.md"));
    // Same key, but now the desktop has no program for the guide; the status line turns to a
    // failure once the report has come through.
    browserStarts_ = false;
    QTest::keyClick(field(Entry::latitude), Qt::Key_F1);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return window_->statusLine()->look() == StatusLine::Look::Failure; }, 2000));
}

TEST_F(FormWindowTest, FourEntriesAreRememberedAndClearForgetsThem) {
    // One map per call of remember, in order, so the size tells how often the form stored its
    // entries and back() what it stored last.
    std::vector<std::map<Entry, std::string>> kept;
    bool keepFails = false;
    // Includes a pass code on purpose: the window must leave it out even when the caller supplies
    // one.
    actions_.recalled = {{Entry::surveyorName, "Dev Raman"},
                         {Entry::senderAddress, "crew@example.com"},
                         {Entry::recipientAddress, "office@example.com"},
                         {Entry::locationName, "Marina Beach"},
                         {Entry::passCode, "never shown"}};
    actions_.remember = [&](const std::map<Entry, std::string>& texts) {
        if (keepFails)
            throw std::runtime_error("disk full");
        kept.push_back(texts);
    };
    window_ = std::make_unique<FormWindow>(actions_, "https://maps.example.com");
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    EXPECT_EQ(field(Entry::surveyorName)->text(), "Dev Raman");
    EXPECT_EQ(field(Entry::senderAddress)->text(), "crew@example.com");
    EXPECT_EQ(field(Entry::recipientAddress)->text(), "office@example.com");
    EXPECT_EQ(field(Entry::locationName)->text(), "Marina Beach");
    EXPECT_TRUE(field(Entry::passCode)->text().isEmpty());
    EXPECT_TRUE(field(Entry::customerName)->text().isEmpty());

    // What is in the entries when an action starts is kept; never the pass code or the scan's own entries.
    fillAll();
    // The entries are stored once at the start of an action, whichever way the action ends; this
    // scan ends as a failure.
    clickAndWait("scan");
    ASSERT_EQ(kept.size(), 1u);
    // The texts are the names that fillAll() wrote. Comparing whole maps proves both that the four
    // are there and that nothing else is.
    const std::map<Entry, std::string> filled{{Entry::surveyorName, "surveyorName"},
                                              {Entry::senderAddress, "senderAddress"},
                                              {Entry::recipientAddress, "recipientAddress"},
                                              {Entry::locationName, "locationName"}};
    EXPECT_EQ(kept.back(), filled);

    // Forgetting works by storing again: the same entries are passed on with empty texts, which
    // replace those kept before.
    QTest::mouseClick(child<QPushButton>("clear"), Qt::LeftButton);
    ASSERT_EQ(kept.size(), 2u);
    for (const auto& [entry, text] : kept.back())
        EXPECT_TRUE(text.empty()) << entryName(entry);

    field(Entry::locationName)->setText(QStringLiteral("Adyar"));
    // Closing stores too, so a text typed after the last action is not lost.
    window_->close();
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept.back().at(Entry::locationName), "Adyar");

    // A failure to keep them is said, and the form goes on.
    window_ = std::make_unique<FormWindow>(actions_, "https://maps.example.com");
    window_->show();
    // Set only once the new window stands, so the failure falls on the store made by Clear. The
    // exception must end in the status line and not leave the click.
    keepFails = true;
    QTest::mouseClick(child<QPushButton>("clear"), Qt::LeftButton);
    EXPECT_EQ(window_->statusLine()->look(), StatusLine::Look::Failure);
    EXPECT_TRUE(window_->statusLine()->plainText().contains("disk full"));
}

TEST_F(FormWindowTest, SizeAndPlaceAreKeptBetweenRuns) {
    survey::testing::TempDir dir;
    // The folder "state" is not made by the test, so saving has to create the missing parent
    // before it can write.
    const std::filesystem::path file = dir.path() / "state" / "window.ini";
    window_->setGeometry(QRect(40, 50, 1000, 700));
    saveFormGeometry(*window_, file, std::cerr);
    ASSERT_TRUE(std::filesystem::is_regular_file(file));

    // A second window in the same process stands for the next run: it knows the size from the file
    // alone.
    FormWindow next(actions_, "https://maps.example.com");
    restoreFormGeometry(next, file);
    EXPECT_EQ(next.size(), QSize(1000, 700));

    FormWindow fresh(actions_, "https://maps.example.com");
    // Taken before any restoring, as the size a window has without a kept file. The cases below
    // have to leave a new window at this size.
    const QSize own = fresh.size();
    restoreFormGeometry(fresh, dir.path() / "missing.ini");
    EXPECT_EQ(fresh.size(), own);

    // A kept file grown past the bound of the settings files is not read.
    std::ofstream(file, std::ios::app) << "; " << std::string(settingsFileLimit, 'x') << "\n";
    // The valid geometry still stands at the start of the file, since the filler was only
    // appended. Restoring 1000x700 would mean that the bound was not applied.
    FormWindow unbounded(actions_, "https://maps.example.com");
    restoreFormGeometry(unbounded, file);
    EXPECT_EQ(unbounded.size(), own);

    const testing::EnvironmentValue stateHome("XDG_STATE_HOME", "/var/state-test");
    // With XDG_STATE_HOME set, the file lies in the program's own folder below it.
    EXPECT_EQ(windowStateFile(), std::filesystem::path("/var/state-test/survey-form/window.ini"));
}

TEST(FigurePlacement, FiguresStayReadableOnTheScreenAndBesideTheFormWhereThereIsRoom) {
    struct Case {
        const char* name;
        QRect screen;
        QRect form;
        bool beside; // false: no free area holds them at two thirds of their size, so they cover the form's
                     // edge
    };
    // All four are 960 wide, so two thirds is 640 for each. The first has the shape 2:1, the
    // others are a little taller.
    const std::vector<QSize> sizes{{960, 480}, {960, 528}, {960, 528}, {960, 528}};
    // A side has room from 640 pixels on. With the 906 wide form at 0 on a 1920 screen, 1014 are
    // left on the right; at 507 there are 507 on either side; at 400 there are 400 and 614, both
    // too few. On 2560 with the form at 827, each side has 827.
    const Case cases[] = {
        {"1920x1080, room on the right", QRect(0, 0, 1920, 1080), QRect(0, 0, 906, 600), true},
        {"1920x1080, room on the left", QRect(0, 0, 1920, 1080), QRect(1000, 100, 906, 600), true},
        {"2560x1440, form in the middle", QRect(0, 0, 2560, 1440), QRect(827, 420, 906, 600), true},
        {"1920x1080, form in the middle", QRect(0, 0, 1920, 1080), QRect(507, 240, 906, 600), false},
        {"1920x1080, form a little left of the middle", QRect(0, 0, 1920, 1080), QRect(400, 0, 906, 600),
         false},
        {"1366x768, form at the left", QRect(0, 0, 1366, 768), QRect(0, 0, 906, 600), false},
        {"1366x768, form at the right", QRect(0, 0, 1366, 768), QRect(460, 100, 906, 600), false},
        {"1366x768 below a panel", QRect(0, 28, 1366, 740), QRect(0, 28, 906, 600), false},
        {"a screen the form fills", QRect(0, 0, 920, 620), QRect(0, 0, 906, 600), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<QRect> places = placeBeside(c.form, c.screen, sizes);
        // Gives one rectangle per size and in the same order, which the loop relies on when it
        // compares places[i] with sizes[i]; the count is therefore checked fatally first.
        ASSERT_EQ(places.size(), sizes.size());
        QRect cascade;
        for (std::size_t i = 0; i < places.size(); ++i) {
            SCOPED_TRACE(i);
            const QRect framed = places[i].adjusted(0, -32, 0, 0); // with a window manager's title bar
            // Collects the framed rectangles of all figures, whose outer edges are compared with
            // the screen after the loop.
            cascade |= framed;
            EXPECT_TRUE(c.screen.contains(framed)) << "off the screen";
            // Integer arithmetic: 960 * 2 / 3 is 640. Together with the next check the width is
            // held between 640 and 960.
            EXPECT_GE(places[i].width(), sizes[i].width() * 2 / 3) << "too small to read";
            EXPECT_LE(places[i].width(), sizes[i].width()) << "larger than its image";
            // At 640 wide the first figure should be 320 high and the others 352. The small
            // tolerance takes up the rounding of a height to whole pixels.
            EXPECT_NEAR(double(places[i].width()) / places[i].height(),
                        double(sizes[i].width()) / sizes[i].height(), 0.02)
                << "the figure's shape changed";
            if (c.beside) {
                EXPECT_FALSE(framed.intersects(c.form)) << "over the form's buttons";
            }
        }
        if (!c.beside) {
            // As little of the form covered as their readable size allows: the cascade against the edge of
            // the screen on the form's roomier side (the left, over the labels, when both have as much room),
            // at two thirds of the images' size.
            const bool roomierRight = c.screen.right() - c.form.right() > c.form.left() - c.screen.left();
            // With the form at 507 on a 1920 screen, the right has 1919 - 1412 = 507 free and the
            // left 507 as well; the comparison is strict, so the tie goes to the left edge.
            EXPECT_EQ(roomierRight ? cascade.right() : cascade.left(),
                      roomierRight ? c.screen.right() : c.screen.left());
            // When the form has to be covered the figures take their smallest allowed size, 960 *
            // 2 / 3 = 640, and not something in between.
            EXPECT_EQ(places[0].width(), 640);
        }
    }
}

} // namespace
} // namespace survey
