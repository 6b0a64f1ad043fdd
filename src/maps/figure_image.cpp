#include "figure_image.h"

#include <QImage>
#include <QPainter>

#include <qcustomplot.h>

#include "maps/png_file.h"
#include "maps/terrace_view.h"

namespace survey {

namespace {

QImage renderFigure(QWidget& figure, QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    if (auto* plot = qobject_cast<QCustomPlot*>(&figure)) {
        QCPPainter painter(&image);
        plot->toPainter(&painter, size.width(), size.height());
    } else if (auto* terraces = dynamic_cast<TerraceView*>(&figure)) {
        QPainter painter(&image);
        terraces->render(painter, size);
    } else {
        figure.render(&image);
    }
    return image;
}

} // namespace

void saveFigurePng(QWidget& figure, QSize size, const std::filesystem::path& file) {
    writeRgbaPng(renderFigure(figure, size), file);
}

} // namespace survey
