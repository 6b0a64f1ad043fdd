#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "maps/figure_registry.h"

namespace survey {
namespace {

class ShowProfileMaps : public ::testing::Test {
protected:
    void TearDown() override { discardProfileMaps(); }
};

TEST_F(ShowProfileMaps, WaitsForTheLastFigureWindowAndServesOtherWindows) {
    // Two figures left hidden, as by an earlier scan, and one more: all three appear and hold the wait.
    QWidget* first = registerFigure(std::make_unique<QWidget>());
    QWidget* second = registerFigure(std::make_unique<QWidget>());
    QWidget* third = registerFigure(std::make_unique<QWidget>());
    QPushButton button("Clear");
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] { ++clicks; });
    button.show();

    std::vector<std::string> events;
    QTimer::singleShot(0, [&] {
        events.push_back(
            std::string("shown ") +
            (first->isVisible() && second->isVisible() && third->isVisible() ? "all" : "not all"));
        QTest::mouseClick(&button, Qt::LeftButton);
        events.push_back("clicked " + std::to_string(clicks));
        first->close();
        second->close();
        QTimer::singleShot(50, [&] {
            events.push_back("closing the last, " + std::to_string(openFigures().size()) + " open");
            third->close();
        });
    });
    showProfileMaps();
    events.push_back("returned");

    EXPECT_EQ(events,
              (std::vector<std::string>{"shown all", "clicked 1", "closing the last, 1 open", "returned"}));
    EXPECT_TRUE(openFigures().empty());
}

TEST_F(ShowProfileMaps, ReturnsAtOnceWithoutFigures) {
    bool timerRan = false;
    QTimer::singleShot(0, [&] { timerRan = true; });
    showProfileMaps();
    EXPECT_FALSE(timerRan);
}

TEST_F(ShowProfileMaps, DiscardDeletesHiddenFigures) {
    QPointer<QWidget> figure = registerFigure(std::make_unique<QWidget>());
    discardProfileMaps();
    EXPECT_TRUE(figure.isNull());
    EXPECT_TRUE(openFigures().empty());
}

} // namespace
} // namespace survey
