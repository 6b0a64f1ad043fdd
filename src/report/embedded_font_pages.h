#pragma once

#include <memory>
#include <string>

#include "report/pdf_image.h"

namespace survey {

/// A text as the page flow places it: UTF-8 in a core family ("Times", "Arial", "Helvetica", "Courier")
/// and style ("", "B", "I", "BI"), the left end of its baseline in mm from the page's top-left corner.
/// With a `linkUri`, the text from byte `linkFrom` on links to that address.
struct PlacedText {
    std::string family;
    std::string style;
    double sizePt = 0;
    double x = 0;
    double baseline = 0;
    std::string text;
    std::string linkUri;
    std::size_t linkFrom = 0;
};

/// A4 pages whose texts are set in installed fonts (embeddedReportFont), for texts beyond Latin-1: each
/// text is shaped (joining, conjuncts, marks), its right-to-left runs ordered for display, and the fonts
/// it uses are embedded as subsets with a map back to the characters. Measuring and drawing go through
/// Qt's PDF writer, so a text is drawn exactly as wide as it was measured.
class EmbeddedFontPages {
public:
    EmbeddedFontPages();
    ~EmbeddedFontPages();
    EmbeddedFontPages(const EmbeddedFontPages&) = delete;
    EmbeddedFontPages& operator=(const EmbeddedFontPages&) = delete;

    /// The width in mm of `text` set in that family, style and size.
    double textWidth(const std::string& family, const std::string& style, const std::string& text,
                     double sizePt) const;

    /// Keeps a decoded copy of `image` for drawing and answers its handle.
    const void* keepImage(const FlateImage& image);

    /// The document's title, author, subject, creator and date (a PDF date, "D:20260607090503+02'00'"),
    /// written with the file.
    void setInfo(const std::string& title, const std::string& author, const std::string& subject,
                 const std::string& creator, const std::string& date);

    /// Starts the next page; the first call starts the first.
    void beginPage();
    void drawText(const PlacedText& text);
    /// The kept image `handle` scaled to exactly `w` x `h` mm with its top-left corner at (x, y).
    void drawImage(const void* handle, double x, double y, double w, double h);

    /// Ends the last page and answers the finished PDF file, in which every text copies out as it was
    /// given (finishEmbeddedFontFile). Throws ReportError when it cannot be written.
    std::string finish();

private:
    struct Writer;
    std::unique_ptr<Writer> writer_;
};

} // namespace survey
