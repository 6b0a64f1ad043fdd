/*
 * Checks how figure windows are saved, closed and equipped with a menu. The save test works on a
 * plot directly and inspects the files written, while the other two hand a plain widget to the
 * registry and watch what registration adds to it. The registry outlives a single test, so the
 * fixture empties it after each one.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTest>

#include <qcustomplot.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "maps/figure_image.h"
#include "maps/figure_registry.h"
#include "maps/figure_window.h"
#include "maps/plot_figure.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace survey {
namespace {

namespace fs = std::filesystem;
using testing::readFile;

class FigureWindow : public ::testing::Test {
protected:
    void TearDown() override { discardProfileMaps(); }
};

TEST_F(FigureWindow, SavesAsPngSvgOrPdfAndRefusesOtherEndings) {
    testing::TempDir dir;
    QCustomPlot* plot = createPlotFigure(QStringLiteral("Figure 3"), QSize(320, 200));
    QCPGraph* graph = plot->addGraph();
    graph->setData({0, 1, 2}, {1, 3, 2});
    plot->rescaleAxes();
    struct Case {
        const char* name;
        std::string start;
    };
    const Case cases[] = {{"f.png", "\x89PNG\r\n\x1a\n"}, {"f.svg", "<?xml"}, {"f.pdf", "%PDF-"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        saveFigureAs(*plot, dir.path() / c.name);
        const std::string bytes = readFile(dir.path() / c.name);
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // prefix test.
        EXPECT_EQ(bytes.rfind(c.start, 0), 0u);
        EXPECT_GT(bytes.size(), 500u);
    }
    EXPECT_NE(readFile(dir.path() / "f.svg").find("<svg"), std::string::npos);
    EXPECT_THROW(saveFigureAs(*plot, dir.path() / "f.bmp"), std::runtime_error);
    EXPECT_THROW(saveFigureAs(*plot, dir.path() / "missing" / "f.svg"), std::runtime_error);
    // The three entries are the good saves; neither the refused ending nor the absent folder may
    // add one.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 3)
        << "a refused save leaves no file behind";
}

TEST_F(FigureWindow, EscapeOrCtrlWClosesIt) {
    for (const auto& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        SCOPED_TRACE(keys.toString().toStdString());
        // The registry owns the widget, so the test holds a QPointer, which turns null once the
        // widget is deleted.
        QPointer<QWidget> figure = registerFigure(std::make_unique<QWidget>());
        figure->show();
        figure->activateWindow();
        // Key shortcuts reach only the active window, so the keys must wait for this.
        ASSERT_TRUE(QTest::qWaitForWindowActive(figure));
        QTest::keySequence(figure, keys);
        // No event loop runs here to carry out a deferred deletion, so the pending event is
        // delivered by hand before the checks.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(figure.isNull());
        EXPECT_TRUE(openFigures().empty());
    }
}

TEST_F(FigureWindow, ItsContextMenuOffersToSave) {
    QWidget* figure = registerFigure(std::make_unique<QWidget>());
    // With this policy Qt builds the menu from the widget's actions, so the first action is the
    // first menu entry.
    EXPECT_EQ(figure->contextMenuPolicy(), Qt::ActionsContextMenu);
    ASSERT_FALSE(figure->actions().isEmpty());
    EXPECT_TRUE(figure->actions().front()->text().startsWith("Save figure as PNG, SVG or PDF"));
}

} // namespace
} // namespace survey
