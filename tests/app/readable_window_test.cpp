// The form and its map windows as a crew sees them on a virtual X server: sizes measured from the windows.
#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QScreen>

#include "end_to_end_fixture.h"
#include "maps/figure_image.h"

namespace survey {
namespace {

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

} // namespace
} // namespace survey
