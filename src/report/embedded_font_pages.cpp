/*
 * Draws the report's pages through Qt's PDF writer into a memory buffer and hands the result to
 * finishEmbeddedFontFile. Texts are measured and drawn through the same LaidOutText on the same
 * device, so both agree on the width. Positions come in millimetres and are scaled to device dots.
 * beginPage must come before any drawing, since it creates the painter and the page's text list,
 * and finish comes last. The colour of a text encodes its index in that list, by which the
 * finishing step finds the text again.
 */
#include "embedded_font_pages.h"

#include <QBuffer>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTextCharFormat>
#include <QTextLayout>

#include <deque>

#include "report/embedded_pdf_finish.h"
#include "report/page_flow_document.h"
#include "report/report_fonts.h"

namespace survey {

namespace {

/// Dots per inch of the writer's device units: fine enough that rounding never shows.
constexpr int resolution = 1200;
// About 47.24 dots per mm, so the 210 mm width of an A4 page spans some 9921 dots.
constexpr double dotsPerMm = resolution / 25.4;

/// The figure's pixels back from its compressed rows: each row is its filter type byte and RGB samples,
/// kept as they are (none), or each the difference from the same sample of the pixel on its left (Sub) or
/// above (Up).
QImage decodedImage(const FlateImage& image) {
    const qsizetype sampleBytes = 3 * static_cast<qsizetype>(image.width);
    const qsizetype rowBytes = 1 + sampleBytes;
    const qsizetype size = rowBytes * image.height;
    // qUncompress wants the unpacked size as four big-endian bytes before the zlib data. A 2 x 2
    // image has rows of 1 + 6 bytes, 14 in all, written as 00 00 00 0E.
    QByteArray compressed(4, '\0');
    for (int i = 0; i < 4; ++i)
        compressed[i] = static_cast<char>((size >> (24 - 8 * i)) & 0xFF);
    compressed.append(image.stream.data(), static_cast<qsizetype>(image.stream.size()));
    const QByteArray rows = qUncompress(compressed);
    if (rows.size() != size)
        throw ReportError("a figure's compressed rows cannot be read back");
    QImage decoded(image.width, image.height, QImage::Format_RGB888);
    for (int y = 0; y < image.height; ++y) {
        const auto* row = reinterpret_cast<const unsigned char*>(rows.constData()) + y * rowBytes;
        const unsigned char filter = row[0];
        unsigned char* line = decoded.scanLine(y);
        const unsigned char* above = y > 0 ? decoded.constScanLine(y - 1) : nullptr;
        // Samples are rebuilt from left to right and rows from the top, because each may add to a
        // neighbour that is already decoded. The first pixel of a Sub row and the first row under
        // Up have no such neighbour and add 0. The cast keeps the sum modulo 256: 250 + 10 gives
        // 4.
        for (qsizetype i = 0; i < sampleBytes; ++i) {
            unsigned char base = 0;
            if (filter == 1 && i >= 3)
                base = line[i - 3];
            else if (filter == 2 && above)
                base = above[i];
            else if (filter > 2)
                throw ReportError("a figure's rows carry a filter the report does not know");
            line[i] = static_cast<unsigned char>(row[1 + i] + base);
        }
    }
    return decoded;
}

/// One line of text laid out without wrapping, ready to measure or draw.
struct LaidOutText {
    QTextLayout layout;
    QTextLine line;

    LaidOutText(const PlacedText& placed, QPaintDevice* device)
        : layout(QString::fromStdString(placed.text),
                 embeddedReportFont(placed.family, placed.style, placed.sizePt), device) {
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        option.setTextDirection(Qt::LeftToRight);
        layout.setTextOption(option);
        if (!placed.linkUri.empty() && placed.linkFrom < placed.text.size()) {
            QTextCharFormat anchor;
            anchor.setAnchor(true);
            anchor.setAnchorHref(QString::fromStdString(placed.linkUri));
            // linkFrom counts UTF-8 bytes but a format range counts UTF-16 units, so the text
            // before the link is converted and measured: "é " is 3 bytes but 2 units.
            const auto from =
                static_cast<int>(QString::fromStdString(placed.text.substr(0, placed.linkFrom)).size());
            layout.setFormats({{from, static_cast<int>(layout.text().size()) - from, anchor}});
        }
        layout.beginLayout();
        line = layout.createLine();
        layout.endLayout();
    }
};

} // namespace

// Members are destroyed in reverse order, so the painter goes before the writer it paints on, and
// the writer before its buffer.
struct EmbeddedFontPages::Writer {
    QBuffer buffer;
    QPdfWriter pdf{&buffer};
    std::unique_ptr<QPainter> painter;
    // A deque does not move its elements when it grows at the end, so the pointers that keepImage
    // gave out stay valid.
    std::deque<QImage> images;
    std::vector<std::vector<std::string>> pageTexts;
    FinishedFileDetails details;

    Writer() {
        buffer.open(QIODevice::WriteOnly);
        pdf.setResolution(resolution);
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                      QPageLayout::Millimeter));
    }
};

EmbeddedFontPages::EmbeddedFontPages() : writer_(std::make_unique<Writer>()) {}

// Pages abandoned before finish leave the painter active, so it is ended here while the writer
// still exists.
EmbeddedFontPages::~EmbeddedFontPages() {
    if (writer_->painter && writer_->painter->isActive())
        writer_->painter->end();
}

double EmbeddedFontPages::textWidth(const std::string& family, const std::string& style,
                                    const std::string& text, double sizePt) const {
    PlacedText placed{family, style, sizePt, 0, 0, text, {}, 0};
    const LaidOutText laidOut(placed, &writer_->pdf);
    return laidOut.line.horizontalAdvance() / dotsPerMm;
}

const void* EmbeddedFontPages::keepImage(const FlateImage& image) {
    return &writer_->images.emplace_back(decodedImage(image));
}

void EmbeddedFontPages::setInfo(const std::string& title, const std::string& author,
                                const std::string& subject, const std::string& creator,
                                const std::string& date) {
    writer_->details = {author, subject, date};
    writer_->pdf.setTitle(QString::fromStdString(title));
    writer_->pdf.setCreator(QString::fromStdString(creator));
}

// Starting the painter already opens the first page, so newPage is needed from the second page on.
// Each call adds one text list, and the finishing step rejects a file whose page count differs
// from the number of lists.
void EmbeddedFontPages::beginPage() {
    writer_->pageTexts.emplace_back();
    if (!writer_->painter) {
        writer_->painter = std::make_unique<QPainter>();
        if (!writer_->painter->begin(&writer_->pdf))
            throw ReportError("the PDF writer cannot start the report's pages");
        // Figures stay exactly as drawn: compressed without loss, never as JPEG.
        writer_->painter->setRenderHint(QPainter::LosslessImageRendering);
    } else if (!writer_->pdf.newPage()) {
        throw ReportError("the PDF writer cannot start a page");
    }
}

void EmbeddedFontPages::drawText(const PlacedText& text) {
    LaidOutText laidOut(text, &writer_->pdf);
    // The layout is placed by its top-left corner, so the ascent is taken off the baseline: 25.4
    // mm is 1200 dots, and with an ascent of 200 the top lies at 1000.
    const QPointF topLeft(text.x * dotsPerMm, text.baseline * dotsPerMm - laidOut.line.ascent());
    // The text is drawn in its marker colour, which the finished file turns back into black.
    auto& texts = writer_->pageTexts.back();
    // The index is taken before the text is appended: the first text of a page has index 0 and the
    // colour (0, 0, 1).
    const MarkerColour marker = textMarker(texts.size());
    texts.push_back(text.text);
    writer_->painter->setPen(QColor(marker.red, marker.green, marker.blue));
    laidOut.layout.draw(writer_->painter.get(), topLeft);
}

void EmbeddedFontPages::drawImage(const void* handle, double x, double y, double w, double h) {
    // The cast is unchecked, so the handle must be one that keepImage returned.
    const auto* image = static_cast<const QImage*>(handle);
    writer_->painter->drawImage(QRectF(x * dotsPerMm, y * dotsPerMm, w * dotsPerMm, h * dotsPerMm), *image);
}

std::string EmbeddedFontPages::finish() {
    // A report without pages gets one empty page, so that there is a file to finish.
    if (!writer_->painter)
        beginPage();
    if (!writer_->painter->end())
        throw ReportError("the PDF writer cannot finish the report");
    writer_->buffer.close();
    const QByteArray& bytes = writer_->buffer.data();
    return finishEmbeddedFontFile({bytes.constData(), static_cast<std::size_t>(bytes.size())},
                                  writer_->pageTexts, writer_->details);
}

} // namespace survey
