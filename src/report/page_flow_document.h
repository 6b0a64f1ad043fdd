#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "core/clock.h"
#include "core/errors.h"
#include "report/embedded_font_pages.h"
#include "report/pdf_image.h"

namespace survey {

/// A document that cannot be composed: a text outside Latin-1, an unreadable image, a PDF library error.
class ReportError : public EnvironmentError {
public:
    using EnvironmentError::EnvironmentError;
};

/// What a document says of itself in its information dictionary. Texts are UTF-8.
struct DocumentInfo {
    std::string title;
    std::string author;
    std::string subject;
    std::string creator;
    LocalTime created; ///< the creation and modification date, with its offset from UTC
};

/// A web address that a reader can follow from part of a cell's text: the text from byte `from` on.
struct TextLink {
    std::string uri;
    std::size_t from = 0;
};

/// Which fonts a document's texts are drawn in: the standard core fonts, which print Latin-1 only and are
/// not embedded, or installed fonts embedded as subsets, for texts in any script (EmbeddedFontPages).
enum class TextFonts { core, embedded };

/// A flowing A4 portrait document measured in millimetres from the page's top-left corner, drawn with the
/// standard core fonts or with embedded fonts (TextFonts); the flow is the same for both. Cells, line breaks
/// and images advance a cursor; content that would cross the break line 277 mm below the top edge goes to a
/// new page. Pages pass through the hooks `header` (when a page begins) and `footer` (when it ends). Nothing
/// reaches the PDF library's pages before `output`, which knows the page total and replaces the total-page
/// alias in every text.
class PageFlowDocument {
public:
    enum class Align { Left, Centre };

    static constexpr double pageWidth = 210.0;
    static constexpr double pageHeight = 297.0;
    static constexpr double margin = 10.0;
    static constexpr double breakLine = 277.0;
    static constexpr double cellMargin = 1.0;

    explicit PageFlowDocument(TextFonts fonts = TextFonts::core);
    virtual ~PageFlowDocument();
    PageFlowDocument(const PageFlowDocument&) = delete;
    PageFlowDocument& operator=(const PageFlowDocument&) = delete;

    /// Every occurrence of `alias` in page text becomes the page total when the document is output.
    void aliasNbPages(std::string alias = "{nb}");

    /// Ends the current page (its `footer` runs), starts the next with the cursor at the top-left margins,
    /// runs `header`, then selects again the font that was current before.
    void addPage();

    /// Selects a core font, or the embedded font set in its place: family "Arial" (taken as Helvetica),
    /// "Helvetica", "Times" or "Courier";
    /// style "", "B", "I" or "BI"; size in points. Throws ReportError for another family or style.
    void setFont(const std::string& family, const std::string& style, double sizePt);

    /// A borderless text cell of width `w` (0: to the right margin) and height `h` at the cursor.
    /// Breaks the page first when the cell would cross the break line (never inside a hook).
    /// `text` is UTF-8; in core fonts a character outside Latin-1 throws ReportError. A text that would run
    /// past the page's right edge is set smaller to end inside the right margin, and below 8 pt wraps within
    /// the margins (see fitText); each further line makes the cell taller by the wrapped line pitch. With
    /// `lineBreak` the cursor goes to the left margin below the cell, otherwise to the cell's right. With
    /// `link`, the linked part of the text carries a link annotation to its address, on every line it is set
    /// on.
    void cell(double w, double h, const std::string& text = "", bool lineBreak = false,
              Align align = Align::Left, const std::optional<TextLink>& link = std::nullopt);

    /// The document's title, author, subject, creator and dates, written with the file.
    void setInfo(DocumentInfo info);

    /// Cursor to the left margin and `h` lower.
    void ln(double h);

    /// Cursor to the left margin at `y`; a negative `y` counts up from the bottom edge.
    void setY(double y);

    /// The image scaled to exactly `w` x `h` with its top-left corner at the cursor, breaking the page
    /// first when it would cross the break line; the cursor then moves down by `h`. The compressed samples
    /// are copied into the document, so `image` may be freed afterwards.
    void image(const FlateImage& image, double w, double h);

    /// Number of the current page, counted from 1 (0 before the first page).
    int pageNo() const { return static_cast<int>(pages_.size()); }

    double x() const { return x_; }
    double y() const { return y_; }

    /// Ends the last page and returns the finished PDF file, opening fitted to the page width in one
    /// continuous column. The document takes no more content afterwards.
    std::string output();

protected:
    /// Runs when a page begins, with the cursor at the top-left margins.
    virtual void header() {}
    /// Runs when a page ends.
    virtual void footer() {}

private:
    struct Library;
    struct TextRun {
        std::string coreFont;
        double sizePt;
        double x;
        double baseline;
        std::string latin1; // the text in core fonts
        std::string family;
        std::string style;
        std::string text; // the text in embedded fonts, UTF-8
        std::string linkUri;
        std::size_t linkFrom = 0;
    };
    struct ImageBox {
        void* image; // the library's image object
        double x;
        double y;
        double w;
        double h;
    };
    struct LinkBox {
        std::string uri;
        double x;
        double y;
        double w;
        double h;
    };
    using Mark = std::variant<TextRun, ImageBox, LinkBox>;

    void breakPageFor(double h);
    void endPage();
    double textWidth(const std::string& text, double sizePt) const;
    void render();
    std::string renderEmbedded();
    void writeInfo();
    void markLink(const TextLink& link, const std::string& text, const std::string& line,
                  std::size_t lineStart, double x, double top, double height, double sizePt);

    std::unique_ptr<Library> library_;
    std::unique_ptr<EmbeddedFontPages> embedded_; // null with the core fonts
    std::vector<std::vector<Mark>> pages_;
    std::string alias_;
    std::optional<DocumentInfo> info_;
    std::string coreFont_;
    std::string family_;
    std::string style_;
    double fontSizePt_ = 12.0;
    double x_ = margin;
    double y_ = margin;
    bool inHeader_ = false;
    bool inFooter_ = false;
    bool closed_ = false;
};

} // namespace survey
