#include "figure_font.h"

#include <QFont>
#include <QFontMetrics>
#include <QString>

namespace survey {

QFont figureFont(int pixelSize) {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(pixelSize);
    return font;
}

// Qt's font database is shared by all threads and filled on first use; fonts may be used off the GUI
// thread.
FigureFontPreload::FigureFontPreload()
    : done_(std::async(std::launch::async, [] { QFontMetrics(figureFont(14)).height(); })) {}

FigureFontPreload::~FigureFontPreload() {
    done_.wait();
}

} // namespace survey
