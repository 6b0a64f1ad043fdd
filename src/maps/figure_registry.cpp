#include "figure_registry.h"

#include <QEventLoop>
#include <QWidget>

#include <algorithm>

#include "maps/figure_window.h"

namespace survey {

namespace {

struct Registry {
    std::vector<QWidget*> figures;
    std::vector<QEventLoop*> waits;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

void forget(QObject* figure) {
    auto& figures = registry().figures;
    figures.erase(std::remove(figures.begin(), figures.end(), figure), figures.end());
    // Figures left hidden by a scan that failed inside the wait hold nobody up: only shown windows count.
    const bool anyShown =
        std::any_of(figures.begin(), figures.end(), [](QWidget* f) { return f->isVisible(); });
    if (!anyShown)
        for (QEventLoop* wait : registry().waits)
            wait->quit();
}

} // namespace

QWidget* registerFigure(std::unique_ptr<QWidget> figure) {
    QWidget* window = figure.release();
    window->setAttribute(Qt::WA_DeleteOnClose);
    equipFigureWindow(*window);
    QObject::connect(window, &QObject::destroyed, [](QObject* gone) { forget(gone); });
    registry().figures.push_back(window);
    return window;
}

std::vector<QWidget*> openFigures() {
    return registry().figures;
}

void showProfileMaps() {
    if (registry().figures.empty())
        return;
    for (QWidget* figure : registry().figures)
        figure->show();
    QEventLoop wait;
    registry().waits.push_back(&wait);
    wait.exec();
    auto& waits = registry().waits;
    waits.erase(std::remove(waits.begin(), waits.end(), &wait), waits.end());
}

void discardProfileMaps() {
    const std::vector<QWidget*> figures = registry().figures;
    for (QWidget* figure : figures)
        delete figure;
}

} // namespace survey
