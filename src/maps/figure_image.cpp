/*
 * Draws a figure's widget into a pixel image, a PDF page or an SVG document and saves the result
 * by the file name's ending. All formats pass through paintFigure, which picks the drawing method
 * from the widget's real class, so screen size plays no part for plots and terrace views. The size
 * comes from a property stored on the widget itself, with the window's size as fallback.
 */
#include "figure_image.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QVariant>

#include <qcustomplot.h>

#include <stdexcept>
#include <string_view>

#include "core/file_system.h"

#include "core/utf8_path.h"
#include "maps/figure_svg.h"
#include "maps/png_file.h"
#include "maps/terrace_view.h"

namespace survey {

namespace {

constexpr const char* imageSizeProperty = "figureImageSize";

// Paints the figure onto `device` at `size`; `vector` keeps lines and fills as drawing operations.
void paintFigure(QWidget& figure, QPaintDevice& device, QSize size, bool vector) {
    if (auto* plot = qobject_cast<QCustomPlot*>(&figure)) {
        QCPPainter painter(&device);
        if (vector) {
            // Each setMode call switches one flag on and leaves the others, so both modes hold
            // together.
            painter.setMode(QCPPainter::pmVectorized);
            painter.setMode(QCPPainter::pmNoCaching);
        }
        plot->toPainter(&painter, size.width(), size.height());
    } else if (auto* terraces = dynamic_cast<TerraceView*>(&figure)) {
        QPainter painter(&device);
        terraces->render(painter, size);
    } else {
        // Any other widget draws itself at its own current size; `size` has no effect here.
        figure.render(&device);
    }
}

QByteArray pdfDrawing(QWidget& figure, QSize size) {
    QBuffer bytes;
    bytes.open(QIODevice::WriteOnly);
    {
        // The writer lives in its own block so that it is gone before the buffer is read.
        QPdfWriter pdf(&bytes);
        pdf.setTitle(figure.windowTitle());
        pdf.setResolution(96);
        // Points are 1/72 inch and the writer runs at 96 units per inch: 960 x 528 pixels become
        // 720 x 396 points, which are 960 x 528 units again, so `size` fills the page exactly once
        // the margins are zero.
        pdf.setPageSize(QPageSize(QSizeF(size) * 72.0 / 96.0, QPageSize::Point));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        paintFigure(figure, pdf, size, true);
    }
    return bytes.data();
}

} // namespace

QImage blankFigureImage(QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

// The canvas is held by value: a caller that moves it in has it painted in place, while one that
// keeps a copy finds that copy unchanged.
QImage renderFigure(QWidget& figure, QImage canvas) {
    paintFigure(figure, canvas, canvas.size(), false);
    return canvas;
}

QImage renderFigure(QWidget& figure, QSize size) {
    return renderFigure(figure, blankFigureImage(size));
}

void setFigureImageSize(QWidget& figure, QSize size) {
    figure.setProperty(imageSizeProperty, size);
}

QSize figureImageSize(const QWidget& figure) {
    const QVariant size = figure.property(imageSizeProperty);
    return size.isValid() ? size.toSize() : figure.size();
}

void saveFigureAs(QWidget& figure, const std::filesystem::path& file) {
    const std::string ending = utf8FromPath(file.extension());
    const QSize size = figureImageSize(figure);
    if (ending == ".png") {
        writeRgbaPng(renderFigure(figure, size), file);
    } else if ((ending == ".svg" && svgDrawingsAvailable()) || ending == ".pdf") {
        const QByteArray bytes = ending == ".pdf"
                                     ? pdfDrawing(figure, size)
                                     : svgDrawing(figure.windowTitle(), size, [&](QPaintDevice& device) {
                                           paintFigure(figure, device, size, true);
                                       });
        // The drawing is complete in memory by now, so an exception while painting leaves the file
        // untouched.
        writeFileAtomically(file, std::string_view(bytes.constData(), std::size_t(bytes.size())),
                            "the figure " + utf8FromPath(file));
    } else {
        throw std::runtime_error(std::string("a figure is saved as ") +
                                 (svgDrawingsAvailable() ? ".png, .svg or .pdf" : ".png or .pdf") +
                                 ", not as " + utf8FromPath(file.filename()));
    }
}

} // namespace survey
