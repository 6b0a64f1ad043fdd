#include "figure_registry.h"

#include <QWidget>

#include <algorithm>

#include "maps/figure_image.h"
#include "maps/figure_window.h"

namespace survey {

namespace {

struct Registry {
    std::vector<QWidget*> figures;
    std::vector<std::function<void()>> whenAllClosed;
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
    if (!anyShown) {
        const std::vector<std::function<void()>> waiting = std::move(registry().whenAllClosed);
        registry().whenAllClosed.clear();
        for (const auto& lastClosed : waiting)
            lastClosed();
    }
}

} // namespace

QWidget* registerFigure(std::unique_ptr<QWidget> figure) {
    QWidget* window = figure.release();
    window->setAttribute(Qt::WA_DeleteOnClose);
    setFigureImageSize(*window, window->size());
    // White, as the figures are, wherever the window shows before or beside its picture.
    QPalette background = window->palette();
    background.setColor(QPalette::Window, Qt::white);
    window->setPalette(background);
    window->setAutoFillBackground(true);
    equipFigureWindow(*window);
    QObject::connect(window, &QObject::destroyed, [](QObject* gone) { forget(gone); });
    registry().figures.push_back(window);
    return window;
}

std::vector<QWidget*> openFigures() {
    return registry().figures;
}

void showProfileMaps(std::function<void()> lastClosed) {
    if (registry().figures.empty()) {
        if (lastClosed)
            lastClosed();
        return;
    }
    if (lastClosed)
        registry().whenAllClosed.push_back(std::move(lastClosed));
    for (QWidget* figure : registry().figures) {
        // Drawn once at its final size before it appears, so that the first paint on screen is a copy of a
        // finished picture and the window never shows empty (black) while the figure is computed.
        figure->ensurePolished();
        figure->grab();
        figure->show();
    }
}

void discardProfileMaps() {
    const std::vector<QWidget*> figures = registry().figures;
    for (QWidget* figure : figures)
        delete figure;
}

} // namespace survey
