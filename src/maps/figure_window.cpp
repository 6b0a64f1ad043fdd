/*
 * Gives a figure window its title, its keys and context menu, and the dialog that saves it.
 * equipFigureWindow connects the save action to askAndSave, which reads the name stored by
 * setFigureSaveName when the action runs, so that name may be set before or after equipping. The
 * chosen path goes to saveFigureAs, which picks the format from its ending.
 */
#include "figure_window.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeySequence>
#include <QMessageBox>
#include <QShortcut>
#include <QVariant>
#include <QWidget>

#include <exception>

#include "core/utf8_path.h"
#include "maps/figure_image.h"
#include "maps/figure_svg.h"

namespace survey {

namespace {

constexpr const char* saveNameProperty = "figureSaveName";

QString formats() {
    return svgDrawingsAvailable()
               ? QStringLiteral("PNG image (*.png);;SVG drawing (*.svg);;PDF document (*.pdf)")
               : QStringLiteral("PNG image (*.png);;PDF document (*.pdf)");
}

// The ending of the name filter chosen in the dialog, e.g. ".svg".
QString endingOf(const QString& filter) {
    // For "SVG drawing (*.svg)" the star is found and the four characters after it, ".svg", are
    // returned. An empty filter has no star and gives ".png".
    const qsizetype star = filter.indexOf(QLatin1String("*."));
    return star < 0 ? QStringLiteral(".png") : filter.mid(star + 1, 4);
}

void askAndSave(QWidget& figure) {
    QString chosenFilter;
    const QVariant offered = figure.property(saveNameProperty);
    // An absolute name passes through unchanged; a relative one is resolved against the working
    // folder.
    const QString suggested = QDir::current().absoluteFilePath(
        offered.isValid() ? offered.toString() : figure.windowTitle() + QStringLiteral(".png"));
    QString name = QFileDialog::getSaveFileName(&figure, QStringLiteral("Save figure"), suggested, formats(),
                                                &chosenFilter);
    // The name is empty when the dialog was cancelled.
    if (name.isEmpty())
        return;
    // Only the three known endings count as one: "map.v2" has the suffix "v2" and becomes
    // "map.v2.png" under the PNG filter.
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (suffix != QLatin1String("png") && suffix != QLatin1String("svg") && suffix != QLatin1String("pdf"))
        name += endingOf(chosenFilter);
    // This runs inside a Qt signal handler, so the failure is shown here instead of leaving
    // through the event loop.
    try {
        saveFigureAs(figure, name.toStdString());
    } catch (const std::exception& failure) {
        QMessageBox::warning(&figure, QStringLiteral("Save figure"), QString::fromStdString(failure.what()));
    }
}

} // namespace

QString figureWindowTitle(int number, const QString& name, const std::string& customer) {
    // The two texts are filled in by one call, so a "%3" inside `name` stays as it is and is not
    // replaced by the customer.
    return QStringLiteral("Figure %1 – %2 – %3").arg(number).arg(name, QString::fromStdString(customer));
}

QString figureSaveName(const std::filesystem::path& customerFolder, const std::string& customer, int number) {
    return QDir(QString::fromStdString(utf8FromPath(customerFolder)))
        .filePath(QStringLiteral("%1-map-%2.png").arg(QString::fromStdString(customer)).arg(number));
}

void setFigureSaveName(QWidget& figure, const QString& file) {
    figure.setProperty(saveNameProperty, file);
}

void equipFigureWindow(QWidget& figure) {
    // The shortcuts and actions are children of the figure and are deleted with it.
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        auto* shortcut = new QShortcut(keys, &figure);
        QObject::connect(shortcut, &QShortcut::activated, &figure, &QWidget::close);
    }
    auto* save = new QAction(svgDrawingsAvailable() ? QStringLiteral("Save figure as PNG, SVG or PDF…")
                                                    : QStringLiteral("Save figure as PNG or PDF…"),
                             &figure);
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    // With the figure as context object the connection ends when the figure goes, so the captured
    // reference is not used after that.
    QObject::connect(save, &QAction::triggered, &figure, [&figure] { askAndSave(figure); });
    auto* close = new QAction(QStringLiteral("Close"), &figure);
    QObject::connect(close, &QAction::triggered, &figure, &QWidget::close);
    // An action's shortcut works only once the action belongs to a widget; the menu lists the
    // actions in the order added here.
    figure.addAction(save);
    figure.addAction(close);
    figure.setContextMenuPolicy(Qt::ActionsContextMenu);
}

} // namespace survey
