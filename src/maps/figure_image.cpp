#include "figure_image.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

#include <qcustomplot.h>

#include <fstream>
#include <stdexcept>
#include <system_error>

#include "maps/png_file.h"
#include "maps/terrace_view.h"

namespace survey {

namespace {

// Paints the figure onto `device` at `size`; `vector` keeps lines and fills as drawing operations.
void paintFigure(QWidget& figure, QPaintDevice& device, QSize size, bool vector) {
    if (auto* plot = qobject_cast<QCustomPlot*>(&figure)) {
        QCPPainter painter(&device);
        if (vector) {
            painter.setMode(QCPPainter::pmVectorized);
            painter.setMode(QCPPainter::pmNoCaching);
        }
        plot->toPainter(&painter, size.width(), size.height());
    } else if (auto* terraces = dynamic_cast<TerraceView*>(&figure)) {
        QPainter painter(&device);
        terraces->render(painter, size);
    } else {
        figure.render(&device);
    }
}

QImage renderFigure(QWidget& figure, QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    paintFigure(figure, image, size, false);
    return image;
}

QByteArray svgDrawing(QWidget& figure, QSize size) {
    QBuffer bytes;
    bytes.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&bytes);
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(0, 0), size));
    svg.setTitle(figure.windowTitle());
    paintFigure(figure, svg, size, true);
    return bytes.data();
}

QByteArray pdfDrawing(QWidget& figure, QSize size) {
    QBuffer bytes;
    bytes.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&bytes);
        pdf.setTitle(figure.windowTitle());
        pdf.setResolution(96);
        pdf.setPageSize(QPageSize(QSizeF(size) * 72.0 / 96.0, QPageSize::Point));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        paintFigure(figure, pdf, size, true);
    }
    return bytes.data();
}

void writeWhole(const QByteArray& bytes, const std::filesystem::path& file) {
    std::filesystem::path partial = file;
    partial += ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(bytes.constData(), bytes.size());
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(partial, ignored);
            throw std::runtime_error("cannot write the figure to " + file.string());
        }
    }
    std::error_code error;
    std::filesystem::rename(partial, file, error);
    if (error) {
        std::filesystem::remove(partial, error);
        throw std::runtime_error("cannot write the figure to " + file.string());
    }
}

} // namespace

void saveFigurePng(QWidget& figure, QSize size, const std::filesystem::path& file) {
    writeRgbaPng(renderFigure(figure, size), file);
}

void saveFigureAs(QWidget& figure, const std::filesystem::path& file) {
    const std::string ending = file.extension().string();
    const QSize size = figure.size();
    if (ending == ".png") {
        std::filesystem::path partial = file;
        partial += ".partial";
        writeRgbaPng(renderFigure(figure, size), partial);
        std::error_code error;
        std::filesystem::rename(partial, file, error);
        if (error) {
            std::filesystem::remove(partial, error);
            throw std::runtime_error("cannot write the figure to " + file.string());
        }
    } else if (ending == ".svg") {
        writeWhole(svgDrawing(figure, size), file);
    } else if (ending == ".pdf") {
        writeWhole(pdfDrawing(figure, size), file);
    } else {
        throw std::runtime_error("a figure is saved as .png, .svg or .pdf, not as " +
                                 file.filename().string());
    }
}

} // namespace survey
