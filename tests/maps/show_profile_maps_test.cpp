/*
 * Checks how registered figure windows are shown, closed and discarded, using plain widgets in
 * place of drawn maps. Tests hand widgets to a registry that outlives the test body, and
 * showProfileMaps then makes the hidden ones visible and reports through its callback once none is
 * left open. Closing is followed by running the event loop until the registry has caught up.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <QTest>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "maps/figure_registry.h"

namespace survey {
namespace {

class ShowProfileMaps : public ::testing::Test {
protected:
    // Figures left registered would be shown and counted by the next test.
    void TearDown() override { discardProfileMaps(); }
};

TEST_F(ShowProfileMaps, ReturnsAtOnceAndTellsWhenTheLastFigureWindowHasClosed) {
    // Two figures left hidden, as by an earlier scan, and one more: all three appear and the call returns.
    QWidget* first = registerFigure(std::make_unique<QWidget>());
    QWidget* second = registerFigure(std::make_unique<QWidget>());
    QWidget* third = registerFigure(std::make_unique<QWidget>());
    int lastClosed = 0;
    showProfileMaps([&] { ++lastClosed; });
    EXPECT_TRUE(first->isVisible() && second->isVisible() && third->isVisible());

    first->close();
    second->close();
    // Waits on the registry, not on close() itself: three figures less two closed leaves one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return openFigures().size() == std::size_t{1}; }));
    EXPECT_EQ(lastClosed, 0) << "one figure window is still open";
    third->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return lastClosed == 1; }));
    EXPECT_TRUE(openFigures().empty());
}

// A figure that notes whether it had been drawn when it was first shown.
class NotingFigure : public QWidget {
public:
    bool drawnBeforeShown = false;
    bool shown = false;

protected:
    void paintEvent(QPaintEvent*) override {
        paints_ += 1;
        QPainter(this).fillRect(rect(), Qt::blue);
    }
    void showEvent(QShowEvent*) override {
        // Only the first show is judged, so a paint that comes after it cannot make the result
        // true.
        if (!shown)
            drawnBeforeShown = paints_ > 0;
        shown = true;
    }

private:
    int paints_ = 0;
};

TEST_F(ShowProfileMaps, FiguresAreDrawnBeforeTheyAppearOnWhite) {
    auto made = std::make_unique<NotingFigure>();
    // Taken before the move below, which leaves `made` empty.
    NotingFigure* figure = made.get();
    registerFigure(std::move(made));
    EXPECT_TRUE(figure->autoFillBackground());
    EXPECT_EQ(figure->palette().color(QPalette::Window), QColor(Qt::white));
    showProfileMaps({});
    ASSERT_TRUE(figure->shown);
    EXPECT_TRUE(figure->drawnBeforeShown);
}

TEST_F(ShowProfileMaps, TellsAtOnceWithoutFigures) {
    int lastClosed = 0;
    showProfileMaps([&] { ++lastClosed; });
    EXPECT_EQ(lastClosed, 1);
}

TEST_F(ShowProfileMaps, DiscardDeletesHiddenFigures) {
    // QPointer turns null when its widget is deleted, so the check below never touches a dangling
    // pointer.
    QPointer<QWidget> figure = registerFigure(std::make_unique<QWidget>());
    discardProfileMaps();
    EXPECT_TRUE(figure.isNull());
    EXPECT_TRUE(openFigures().empty());
}

} // namespace
} // namespace survey
