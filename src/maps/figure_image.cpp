#include "figure_image.h"

#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include <qcustomplot.h>

#include <stdexcept>

#include "maps/terrace_view.h"

namespace survey {

namespace {

QImage renderFigure(QWidget& figure, QSize size) {
    if (auto* plot = qobject_cast<QCustomPlot*>(&figure))
        return plot->toPixmap(size.width(), size.height()).toImage().convertToFormat(QImage::Format_ARGB32);
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    if (auto* terraces = dynamic_cast<TerraceView*>(&figure)) {
        QPainter painter(&image);
        terraces->render(painter, size);
    } else {
        figure.render(&image);
    }
    return image;
}

} // namespace

void saveFigurePng(QWidget& figure, QSize size, const std::filesystem::path& file) {
    const QImage image = renderFigure(figure, size);
    QImageWriter writer(QString::fromStdString(file.string()), "png");
    // Qt maps the quality q onto zlib level (100 - q) * 9 / 91.
    writer.setQuality(100 - (pngCompressionLevel * 91 + 8) / 9);
    if (!writer.write(image))
        throw std::runtime_error("cannot write the image " + file.string() + ": " +
                                 writer.errorString().toStdString());
}

} // namespace survey
