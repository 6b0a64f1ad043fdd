// The form's "Use GNSS position" button: against a real gpsd fed by gpsfake for what the receiver says,
// and against a stand-in source for what the form does while it waits.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGridLayout>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <sstream>

#include "app/form_window.h"
#include "app/gnss_position_action.h"
#include "app/site_position.h"
#include "core/number_parsing.h"
#include "job_bodies.h"
#include "support/fake_position_source.h"
#include "support/gps_fake.h"

namespace survey {
namespace {

using namespace std::chrono_literals;
using testing::FakePositionSource;
using testing::GpsFake;
using testing::ReceiverEpochs;

// Drives the real form window through its GNSS button and checks what the operator would see: the
// entries, the status line and which buttons take presses. A test fills in the actions, opens the
// form on a gpsd receiver or a fake source, starts the wait, and then lets the event loop run
// until the button is enabled again. That enabled state is the signal the helpers rely on for both
// the start and the end of a wait. The fake source is shared with the form, so a test can change
// its answer while a wait is running.
class GnssButtonTest : public ::testing::Test {
protected:
    GnssButtonTest() {
        // Profile Scan is replaced by a job that only counts its runs and finishes at once, so a
        // test can tell whether a press started it.
        actions_.scan = testing::formJob([this](FormView&, JobServices&) {
            ++scans_;
            return ActionOutcome{"Profile Scan finished", {}, false, {}};
        });
    }

    /// The form, its "Use GNSS position" waiting on the receiver that `settings` names.
    void openWithReceiver(const Settings& settings) { open(receiverPositionWaits(settings, console_)); }
    /// The form, its "Use GNSS position" waiting on `source`.
    void openWithSource(std::shared_ptr<FakePositionSource> source) {
        // The source is captured by value, so the form's factory keeps it alive. Each wait is
        // given this same object, which is why a test can count the waits and change the next
        // answer.
        open([this, source](SitePositionTargets targets) {
            return std::make_unique<GnssPositionAction>(
                std::move(targets), [source] { return source; }, console_);
        });
    }
    // Sets the wait factory before building the window, because the window takes its actions on
    // construction. A second call builds the new window first and then destroys the old one. The
    // assertion at the end leaves only this function, not the calling test.
    void open(SitePositionWaitFactory waits) {
        actions_.sitePosition = std::move(waits);
        window_ = std::make_unique<FormWindow>(actions_, "https://maps.example.com");
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }

    // A missing button is recorded as a failure but still returned as null, since a fatal
    // assertion cannot be used in a function that returns a value.
    QPushButton* button(const char* name) {
        auto* widget = window_->findChild<QPushButton*>(QString::fromUtf8(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    std::string latitude() const { return window_->entryText(Entry::latitude); }
    std::string longitude() const { return window_->entryText(Entry::longitude); }
    std::string status() const { return window_->statusLine()->plainText().toStdString(); }
    StatusLine::Look look() const { return window_->statusLine()->look(); }
    /// Ctrl+G, and the short while a button takes to answer its shortcut: until the wait runs, at most 2 s.
    void pressCtrlG() {
        QTest::keyClick(window_.get(), Qt::Key_G, Qt::ControlModifier);
        // A disabled button means that the wait is running. If one is already running, the loop
        // ends at once, so a repeated press costs no time.
        for (int waited = 0; button("gnss")->isEnabled() && waited < 2000; waited += 20)
            QTest::qWait(20);
    }

    /// Lets the event loop run until the wait has ended (the button takes presses again), at most `limit`;
    /// returns how long that took.
    std::chrono::milliseconds waitForTheOutcome(std::chrono::milliseconds limit) {
        // Time is measured on the steady clock, which does not jump when the computer's clock is
        // set. Call this after the wait has started: with the button still enabled it returns at
        // once. Reaching the limit is not reported here, so the caller's own checks must notice
        // it.
        const auto start = std::chrono::steady_clock::now();
        while (!button("gnss")->isEnabled() && std::chrono::steady_clock::now() - start < limit)
            QTest::qWait(20);
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                     start);
    }

    FormActions actions_;
    // Receives what the position action writes to the console. It is declared before the window
    // and so outlives it when the fixture is destroyed.
    std::ostringstream console_;
    std::unique_ptr<FormWindow> window_;
    // Atomic, so that the count may be raised on one thread and read on another.
    std::atomic<int> scans_{0};
};

TEST_F(GnssButtonTest, SitsInTheEmptyCellBesideClearAndMovesNothing) {
    // An empty factory means that the form has no position source, and it must then show no button
    // at all. This window also supplies the positions to compare with.
    open({});
    EXPECT_EQ(window_->findChild<QPushButton*>("gnss"), nullptr) << "a button without a position source";
    std::map<QString, QRect> without;
    for (QWidget* widget :
         window_->findChild<QWidget*>("form")->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        without[widget->objectName()] = widget->geometry();

    openWithSource(std::make_shared<FakePositionSource>());
    QPushButton* gnss = button("gnss");
    ASSERT_NE(gnss, nullptr);
    EXPECT_EQ(gnss->text(), "Use GNSS position");
    EXPECT_EQ(gnss->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_G));
    auto* grid = window_->findChild<QGridLayout*>();
    ASSERT_NE(grid, nullptr);
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    // The position comes back through the four variables; row 10, column 2 is the cell that the
    // button has to take.
    grid->getItemPosition(grid->indexOf(gnss), &row, &column, &rowSpan, &columnSpan);
    EXPECT_EQ(row, 10);
    EXPECT_EQ(column, 2);
    EXPECT_EQ(gnss->width(), button("scan")->width());
    EXPECT_GE(gnss->width(), gnss->sizeHint().width()) << "the text does not fit the button";
    for (QWidget* widget : window_->findChild<QWidget*>("form")->findChildren<QWidget*>(
             QString(), Qt::FindDirectChildrenOnly)) {
        // A widget that was not in the first window has no entry in the map, so the lookup yields
        // an empty rectangle and the comparison fails. Added widgets are caught as well as moved
        // ones.
        if (widget != gnss) {
            EXPECT_EQ(widget->geometry(), without[widget->objectName()])
                << widget->objectName().toStdString();
        }
    }
}

TEST_F(GnssButtonTest, AGoodFixFillsLatitudeAndLongitude) {
    GpsFake gpsd{ReceiverEpochs{}};
    Settings settings;
    settings.gnssGpsd = gpsd.address();
    settings.gnssWait = 10s;
    openWithReceiver(settings);
    window_->entry(Entry::customerName)->setText("Acme");

    pressCtrlG();
    // Read straight after the press, while the countdown still shows the full 10 s.
    EXPECT_EQ(status(), "Waiting for a GNSS fix from gpsd on " + gpsd.address() + ": 10 s");
    EXPECT_FALSE(button("gnss")->isEnabled()) << "the button takes a second press during the wait";
    // The limit exceeds the 10 s wait, so even a wait that runs out would have ended and left its
    // reason in the status line.
    waitForTheOutcome(15s);

    EXPECT_EQ(status(), "GNSS fix: 13.0827, 80.2707 \u00b14 m, 9 satellites, 3-D");
    EXPECT_EQ(look(), StatusLine::Look::Success);
    EXPECT_EQ(latitude(), "13.0827");
    EXPECT_EQ(longitude(), "80.2707");
    // Compared exactly, without a tolerance: the text in the entry must read back as the very
    // number that the receiver gave.
    EXPECT_EQ(parseDecimalReal(latitude()), 13.0827) << "the intake reads another number";
    EXPECT_EQ(window_->entryText(Entry::customerName), "Acme");
    EXPECT_TRUE(button("gnss")->isEnabled());
    EXPECT_NE(console_.str().find("GNSS fix: 13.0827, 80.2707"), std::string::npos) << console_.str();
}

TEST_F(GnssButtonTest, NoFixSaysWhyWithinTheWaitLimitAndKeepsTheEntries) {
    ReceiverEpochs searching;
    searching.fixDimensions = 0;
    GpsFake gpsd{searching};
    Settings settings;
    settings.gnssGpsd = gpsd.address();
    settings.gnssWait = 2s;
    openWithReceiver(settings);
    // One entry is filled and the other left empty, to show that a failed wait neither clears nor
    // fills anything.
    window_->entry(Entry::latitude)->setText("12.5");

    QTest::mouseClick(button("gnss"), Qt::LeftButton);
    const auto took = waitForTheOutcome(10s);

    EXPECT_EQ(status(), "No GNSS position: no fix after 2 s: the receiver reports no fix");
    EXPECT_EQ(look(), StatusLine::Look::Failure);
    // The limits lie 0.5 s below and 1.5 s above the 2 s wait: the form must not give up early,
    // and it must not hang on after the time is up.
    EXPECT_GE(took, 1500ms);
    EXPECT_LT(took, 3500ms);
    EXPECT_EQ(latitude(), "12.5");
    EXPECT_EQ(longitude(), "");
    EXPECT_TRUE(button("gnss")->isEnabled());
}

TEST_F(GnssButtonTest, DuringTheWaitProfileScanIsRefusedAndPressesAreIgnored) {
    auto source = std::make_shared<FakePositionSource>();
    source->fix = SiteFix{13.0827, 80.2707, FixMode::ThreeD, 4.0, 9, std::chrono::system_clock::now()};
    // Far longer than the test needs, so the wait ends only when answerNow is set and the presses
    // below surely fall within it.
    source->delay = 20s;
    openWithSource(source);

    pressCtrlG();
    // Three ways to disturb the wait: a click on the disabled button, the shortcut again, and
    // Profile Scan. The first two must do nothing; the third must be answered with a refusal.
    QTest::mouseClick(button("gnss"), Qt::LeftButton);
    pressCtrlG();
    QTest::mouseClick(button("scan"), Qt::LeftButton);
    EXPECT_EQ(scans_, 0) << "the scan ran while the position was awaited";
    const std::string refusal = status();
    EXPECT_EQ(refusal,
              "Profile Scan not started: the GNSS position is still awaited; press Profile Scan again "
              "when it has come");
    EXPECT_EQ(look(), StatusLine::Look::Failure);
    // Just over a second, long enough for a countdown in seconds to move on once. The refusal must
    // survive that, or the operator could miss it.
    QTest::qWait(1100);
    EXPECT_EQ(status(), refusal) << "the countdown wrote over the refusal";

    source->answerNow = true;
    waitForTheOutcome(5s);
    EXPECT_EQ(source->waits, 1) << "a repeated press started another wait";
    EXPECT_EQ(status(), "GNSS fix: 13.0827, 80.2707 \u00b14 m, 9 satellites, 3-D");
    EXPECT_EQ(latitude(), "13.0827");
    // The refused scan was not queued: it takes this new press to run it, and the count then
    // stands at exactly 1.
    QTest::mouseClick(button("scan"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window_->actionRunning(); }, 5000));
    EXPECT_EQ(scans_, 1);
}

TEST_F(GnssButtonTest, AnEntryEditedDuringTheWaitKeepsTheOperatorsText) {
    auto source = std::make_shared<FakePositionSource>();
    // A 2-D fix with neither error nor satellite count; the status line below must leave both out
    // rather than show empty values.
    source->fix = SiteFix{13.0827,      80.2707,      FixMode::TwoD,
                          std::nullopt, std::nullopt, std::chrono::system_clock::now()};
    source->delay = 20s;
    openWithSource(source);

    pressCtrlG();
    // Only longitude is typed, yet latitude must stay empty too. Filling it alone would join the
    // receiver's latitude to a typed longitude and give a place that nobody meant.
    QTest::keyClicks(window_->entry(Entry::longitude), "80.1");
    source->answerNow = true;
    waitForTheOutcome(5s);

    EXPECT_EQ(latitude(), "");
    EXPECT_EQ(longitude(), "80.1");
    EXPECT_EQ(status(),
              "GNSS fix: 13.0827, 80.2707, 2-D not used: Latitude or Longitude was edited meanwhile");
    EXPECT_EQ(look(), StatusLine::Look::Failure);
}

TEST_F(GnssButtonTest, AWaitRunsAgainAndAFailureSaysItsReason) {
    auto source = std::make_shared<FakePositionSource>();
    source->fix = SiteFix{13.0827, 80.2707, FixMode::ThreeD, 4.0, 9, std::chrono::system_clock::now()};
    source->delay = 300ms;
    openWithSource(source);
    pressCtrlG();
    waitForTheOutcome(5s);
    ASSERT_EQ(latitude(), "13.0827");

    // The same source now answers with a failure. It is changed only after the first wait has
    // ended, so the second press alone sees it.
    source->fix.reset();
    source->failure = "gpsd is not running on localhost:2947";
    pressCtrlG();
    waitForTheOutcome(5s);
    EXPECT_EQ(source->waits, 2);
    EXPECT_EQ(status(), "No GNSS position: gpsd is not running on localhost:2947");
    EXPECT_EQ(look(), StatusLine::Look::Failure);
    // The latitude is still that of the first, successful wait; a later failure does not take it
    // away.
    EXPECT_EQ(latitude(), "13.0827");
    EXPECT_FALSE(window_->actionRunning());
}

TEST_F(GnssButtonTest, ClosingOrDestroyingTheFormStopsTheWait) {
    auto source = std::make_shared<FakePositionSource>();
    source->fix = SiteFix{13.0827, 80.2707, FixMode::ThreeD, 4.0, 9, std::chrono::system_clock::now()};
    source->delay = 20s;
    openWithSource(source);
    pressCtrlG();

    window_->close();
    // The window may take a moment to close, so the event loop gets up to 2 s; the source would
    // otherwise hold the wait for 20 s.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window_->isVisible(); }, 2000)) << "the form stayed open";
    EXPECT_TRUE(source->stopped);
    EXPECT_EQ(latitude(), "") << "a stopped wait filled the entries";

    // Destroyed while it waits, the form stops the wait at once rather than waiting for the receiver.
    source->stopped = false;
    // The flag was cleared above because both halves share this source; otherwise the last check
    // would pass on the first half's stop.
    openWithSource(source);
    pressCtrlG();
    const auto leaving = std::chrono::steady_clock::now();
    window_.reset();
    // Destruction has to end the wait before it returns. Half a second is far below the source's
    // 20 s, so sitting out the delay would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - leaving, 500ms) << "closing waited for the receiver";
    EXPECT_TRUE(source->stopped);
}

TEST_F(GnssButtonTest, TheWaitsEndLeavesASendReportBesideItRunning) {
    std::atomic<bool> release{false};
    actions_.sendReport = testing::plainJob([&release](JobServices& job) {
        // Keeps Send Report running until the test sets `release`, asking every 20 ms. The 30 s
        // limit ends the job even if a failed assertion leaves the test before that.
        job.pause.waitForAnswer(30s, 20ms, [&release](std::chrono::milliseconds) { return release.load(); });
        return ActionOutcome{"Report sent to office@example.com", {}, false, {}};
    });
    auto source = std::make_shared<FakePositionSource>();
    source->fix = SiteFix{13.0827, 80.2707, FixMode::ThreeD, 4.0, 9, std::chrono::system_clock::now()};
    source->delay = 20s;
    openWithSource(source);

    pressCtrlG();
    QTest::mouseClick(button("email"), Qt::LeftButton);
    // Send Report locks the entries while it runs, whereas a position wait leaves them open for
    // editing. A disabled entry therefore shows that the report has started.
    ASSERT_FALSE(window_->entry(Entry::latitude)->isEnabled()) << "Send Report did not start beside the wait";
    source->answerNow = true;
    // The fix must reach the entry although Send Report has it disabled at this moment.
    ASSERT_TRUE(QTest::qWaitFor([this] { return latitude() == "13.0827"; }, 5000)) << latitude();
    // Gives a wrongly ended Send Report time to show itself before the check that it is still
    // running.
    QTest::qWait(100);
    EXPECT_TRUE(window_->actionRunning()) << "the wait's end ended Send Report";

    release = true;
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window_->actionRunning(); }, 5000));
    EXPECT_EQ(status(), "Report sent to office@example.com");
    EXPECT_FALSE(window_->actionRunning());
    EXPECT_TRUE(button("gnss")->isEnabled());

    // The other way round: Send Report ends first and the wait goes on, with no Cancel that cancels nothing.
    release = false;
    source->answerNow = false;
    // Another latitude than before: the entry still holds 13.0827, so only 12.5 proves that the
    // second wait delivered its fix.
    source->fix->latitude = 12.5;
    pressCtrlG();
    QTest::mouseClick(button("email"), Qt::LeftButton);
    release = true;
    // The entries opening again marks the end of Send Report, while the position wait still counts
    // as a running action.
    ASSERT_TRUE(QTest::qWaitFor([this] { return window_->entry(Entry::latitude)->isEnabled(); }, 5000));
    EXPECT_EQ(status(), "Report sent to office@example.com");
    EXPECT_TRUE(window_->actionRunning()) << "Send Report's end ended the wait";
    // Cancel belongs to Send Report and must go with it, even though an action is still running.
    EXPECT_FALSE(window_->findChild<QPushButton*>("cancel")->isVisible()) << "Cancel shown for the wait";
    source->answerNow = true;
    ASSERT_TRUE(QTest::qWaitFor([this] { return latitude() == "12.5"; }, 5000)) << latitude();
}

} // namespace
} // namespace survey
