/*
 * Lays out text cells and images as marks held per page in millimetres, and turns them into a PDF
 * once the number of pages is known. Cells, images and page breaks share one cursor and one
 * current font; a break runs the footer hook on the old page and the header hook on the new one,
 * with breaking switched off inside both. `output` closes the document and replays the marks,
 * either through the PDF library or through the embedded font pages. Library errors are recorded
 * by a callback and thrown at the next `check`, so each group of library calls is followed by one.
 */
#include "page_flow_document.h"

#include <hpdf.h>

#include <QByteArray>
#include <QCryptographicHash>

#include "core/text_encoding.h"
#include "report/flate_image_stream.h"
#include "report/text_fitting.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace survey {

namespace {

// 72 points and 25.4 mm both make one inch, so the page width of 210 mm is about 595.28 points.
constexpr double pointsPerMm = 72.0 / 25.4;

/// The one place where page coordinates change units and origin: millimetres from the top-left corner
/// become points from the bottom-left corner, which is how the PDF library draws.
HPDF_Point toPdf(double xMm, double yMm) {
    // Only y is flipped: (10, 10) mm lies 287 mm above the bottom edge and becomes about (28.35,
    // 813.54) points.
    return {static_cast<HPDF_REAL>(xMm * pointsPerMm),
            static_cast<HPDF_REAL>((PageFlowDocument::pageHeight - yMm) * pointsPerMm)};
}

HPDF_REAL toPoints(double mm) {
    return static_cast<HPDF_REAL>(mm * pointsPerMm);
}

// Pads to at least four hex digits: 0x4E2D gives "U+4E2D" and 0x1F600 gives "U+1F600".
std::string describeCharacter(char32_t code) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(code));
    return buffer;
}

/// The core fonts carry WinAnsi, which shows Latin-1 one byte per character.
std::string latin1FromUtf8(const std::string& text) {
    std::string latin1;
    for (const char32_t code : codePointsFromUtf8(text)) {
        if (!isLatin1(code))
            throw ReportError("the core fonts of the report carry only Latin-1 characters, and " +
                              describeCharacter(code) + " in \"" + text + "\" is not one of them");
        // A Latin-1 code point equals its byte value, so U+00E9, two bytes in UTF-8, becomes the
        // single byte E9.
        latin1.push_back(static_cast<char>(code));
    }
    return latin1;
}

std::string coreFontName(const std::string& family, const std::string& style) {
    static const std::map<std::string, std::array<std::string, 4>> names = {
        {"Helvetica", {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique"}},
        {"Times", {"Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic"}},
        {"Courier", {"Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique"}},
    };
    // The value is the index into the four names of a family, so the order there must stay
    // regular, bold, italic, bold italic.
    static const std::map<std::string, std::size_t> styles = {
        {"", 0}, {"B", 1}, {"I", 2}, {"BI", 3}, {"IB", 3}};
    const auto found = names.find(family == "Arial" ? "Helvetica" : family);
    const auto styleFound = styles.find(style);
    if (found == names.end() || styleFound == styles.end())
        throw ReportError("no core font for family \"" + family + "\" with style \"" + style + "\"");
    return found->second[styleFound->second];
}

// An empty `from` would match at every position and the loop would not end; this is the case when
// no alias was set. The search goes on behind the inserted text, so a `to` that contains `from` is
// not replaced again.
void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty())
        return;
    for (auto pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
}

} // namespace

/// The PDF library's document with its first recorded error. The library reports errors through a
/// callback; we only record them there and throw from our own code.
struct PageFlowDocument::Library {
    HPDF_Doc doc = nullptr;
    HPDF_STATUS error = HPDF_OK;
    HPDF_STATUS detail = HPDF_OK;
    // Fonts already loaded, by core font name; the handles belong to `doc` and are valid as long
    // as it is.
    std::map<std::string, HPDF_Font> fonts;

    // Keeps the first error, because later ones are often just its consequences. It must not
    // throw, since it is called from inside the C library.
    static void HPDF_STDCALL onError(HPDF_STATUS errorNo, HPDF_STATUS detailNo, void* userData) {
        auto* self = static_cast<Library*>(userData);
        if (self->error == HPDF_OK) {
            self->error = errorNo;
            self->detail = detailNo;
        }
    }

    // The library keeps `this` for the callback, so the object must stay at its address. Failure
    // is told by the null handle, because the initialisers of `error` and `detail` run after
    // HPDF_New and would overwrite what it reported.
    Library() : doc(HPDF_New(&Library::onError, this)) {
        if (!doc)
            throw ReportError("the PDF library cannot create a document");
    }
    ~Library() { HPDF_Free(doc); }
    // A copy would free the same document twice, and its errors would still be recorded in the
    // original.
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    /// Throws when the library has reported an error since the last check.
    void check(const char* what) {
        if (error == HPDF_OK)
            return;
        char code[64];
        std::snprintf(code, sizeof code, " (PDF library error 0x%04X, detail %u)",
                      static_cast<unsigned>(error), static_cast<unsigned>(detail));
        // The message is formatted before this line because the codes are cleared here; without
        // the reset the same error would be thrown again by the next check.
        forgetError();
        throw ReportError(std::string("the report document failed to ") + what + code);
    }

    /// Takes over an error that the library recorded without calling the handler.
    void adoptError() {
        // An error that the callback did record is the earlier one and stays.
        if (error == HPDF_OK) {
            error = HPDF_GetError(doc);
            detail = HPDF_GetErrorDetail(doc);
        }
    }

    // Both records must be cleared: ours, which `check` reads, and the library's own error state.
    void forgetError() {
        error = HPDF_OK;
        detail = HPDF_OK;
        HPDF_ResetError(doc);
    }

    // The check comes before the entry is stored, so a font that failed to load is not kept in the
    // map. WinAnsi matches the single bytes that latin1FromUtf8 makes.
    HPDF_Font font(const std::string& name) {
        if (const auto found = fonts.find(name); found != fonts.end())
            return found->second;
        HPDF_Font loaded = HPDF_GetFont(doc, name.c_str(), "WinAnsiEncoding");
        check("load a core font");
        fonts.emplace(name, loaded);
        return loaded;
    }
};

PageFlowDocument::PageFlowDocument(TextFonts fonts) : library_(std::make_unique<Library>()) {
    if (fonts == TextFonts::embedded)
        embedded_ = std::make_unique<EmbeddedFontPages>();
    HPDF_SetCompressionMode(library_->doc, HPDF_COMP_ALL);
    library_->check("set up compression");
    // A font is selected from the start, so a cell may come before any setFont; the size is the 12
    // pt default of the member.
    coreFont_ = coreFontName("Times", "");
    family_ = "Times";
}

// Defined here because the unique_ptr needs the complete Library to delete it, and the header only
// declares that type.
PageFlowDocument::~PageFlowDocument() = default;

void PageFlowDocument::aliasNbPages(std::string alias) {
    alias_ = std::move(alias);
}

void PageFlowDocument::addPage() {
    // Copies, because both hooks may call setFont and so overwrite the members.
    const std::string family = family_;
    const std::string style = style_;
    const double size = fontSizePt_;
    // The footer runs before the new page is added, so its marks and pageNo still belong to the
    // page that ends. The first page has nothing to end.
    if (!pages_.empty())
        endPage();
    pages_.emplace_back();
    x_ = margin;
    y_ = margin;
    // The body starts wherever the header leaves the cursor, as nothing resets it afterwards.
    inHeader_ = true;
    header();
    inHeader_ = false;
    setFont(family, style, size);
}

void PageFlowDocument::endPage() {
    // Lets the footer draw below the break line; without the flag a cell there would start a new
    // page, which would run the footer again.
    inFooter_ = true;
    footer();
    inFooter_ = false;
}

void PageFlowDocument::setFont(const std::string& family, const std::string& style, double sizePt) {
    // The lookup comes first because it throws for an unknown family or style, which leaves the
    // previous selection whole. It also runs with embedded fonts, so both modes accept the same
    // names.
    coreFont_ = coreFontName(family, style);
    family_ = family;
    style_ = style;
    fontSizePt_ = sizePt;
}

void PageFlowDocument::breakPageFor(double h) {
    // Touching the line is allowed: at y 270 a height of 7 ends at 277 and stays, a height of 8
    // breaks.
    if (y_ + h <= breakLine || inHeader_ || inFooter_)
        return;
    // addPage puts the cursor at the left margin; restoring x lets a row of cells go on in its
    // column on the new page.
    const double keptX = x_;
    addPage();
    x_ = keptX;
}

double PageFlowDocument::textWidth(const std::string& text, double sizePt) const {
    if (embedded_)
        return embedded_->textWidth(family_, style_, text, sizePt);
    const std::string latin1 = latin1FromUtf8(text);
    const HPDF_TextWidth width =
        HPDF_Font_TextWidth(library_->font(coreFont_), reinterpret_cast<const HPDF_BYTE*>(latin1.data()),
                            static_cast<HPDF_UINT>(latin1.size()));
    library_->check("measure a text");
    // The library measures in thousandths of the font size: 500 units at 12 pt are 6 points, about
    // 2.12 mm.
    return width.width / 1000.0 * sizePt / pointsPerMm;
}

void PageFlowDocument::markLink(const TextLink& link, const std::string& text, const std::string& line,
                                std::size_t lineStart, double x, double top, double height, double sizePt) {
    // On a line after the one where the link starts, the whole line is linked. With `link.from`
    // 10, a line of 8 bytes at 0 gets no box; the next, 12 bytes at 9, is linked from its second
    // byte. `link.from` must fall on a character boundary, since both parts are measured as UTF-8.
    const std::size_t from = std::max(link.from, lineStart);
    if (from >= lineStart + line.size() || from >= text.size())
        return;
    const std::string before = line.substr(0, from - lineStart);
    const std::string linked = line.substr(from - lineStart);
    pages_.back().emplace_back(
        LinkBox{link.uri, x + textWidth(before, sizePt), top, textWidth(linked, sizePt), height});
}

void PageFlowDocument::setInfo(DocumentInfo info) {
    info_ = std::move(info);
}

void PageFlowDocument::cell(double w, double h, const std::string& text, bool lineBreak, Align align,
                            const std::optional<TextLink>& link) {
    if (pages_.empty() || closed_)
        throw ReportError("a cell needs an open page");
    if (!embedded_)
        latin1FromUtf8(text);
    // With the cursor at 60 mm this gives 210 - 10 - 60 = 140 mm.
    if (w == 0)
        w = pageWidth - margin - x_;
    const auto measure = [this](const std::string& part, double sizePt) { return textWidth(part, sizePt); };
    // The text is fitted to the page, not to `w`, so it may run past its own cell. An empty text
    // has no lines, yet the cell still breaks the page and moves the cursor.
    const FittedText fitted =
        text.empty() ? FittedText{fontSizePt_, {}}
                     : fitText(text, fontSizePt_, {x_ + cellMargin, pageWidth, pageWidth - margin}, measure);
    // The first line fills the cell; each further line takes one pitch below it and breaks the page by
    // itself when it would cross the break line, starting the next page as a cell of its own.
    const double pitch = wrappedLinePitch(fitted.sizePt);
    const double sizeMm = fitted.sizePt / pointsPerMm;
    // Must come before `y_` is read below, since a break moves it.
    breakPageFor(h);
    double slotTop = y_;
    double slotHeight = h;
    // Sets the baseline 0.3 of the font size below the middle of the cell, so the letters look
    // centred: 12 pt is 4.23 mm, so a cell of height 8 at y 100 has its baseline at about 105.27.
    double baseline = y_ + h / 2 + 0.3 * sizeMm;
    std::size_t searchFrom = 0;
    for (std::size_t i = 0; i < fitted.lines.size(); ++i) {
        const std::string& line = fitted.lines[i];
        if (i > 0) {
            // The step is `h` after the first line and one pitch after each further one, so three
            // lines with `h` 8 and pitch 4 take 16 mm in all.
            slotTop += slotHeight;
            slotHeight = pitch;
            baseline += pitch;
            // The same rule as in breakPageFor, but tested on the slot, because `y_` does not move
            // while the lines are placed.
            if (slotTop + pitch > breakLine && !inHeader_ && !inFooter_) {
                const double keptX = x_;
                addPage();
                x_ = keptX;
                slotTop = y_;
                slotHeight = h;
                baseline = y_ + h / 2 + 0.3 * sizeMm;
            }
        }
        const double offset = align == Align::Centre ? (w - textWidth(line, fitted.sizePt)) / 2 : cellMargin;
        // The run carries its own font and size, because the current ones may have changed by the
        // time it is drawn.
        pages_.back().emplace_back(TextRun{coreFont_, fitted.sizePt, x_ + offset, baseline,
                                           embedded_ ? "" : latin1FromUtf8(line), family_, style_,
                                           embedded_ ? line : "", "", 0});
        // Fitting keeps every character but the blanks at line breaks, so each line is found in order.
        const std::size_t lineStart = text.find(line, searchFrom);
        // Moving past the found line keeps repeated words apart: "10 10" wrapped into two lines
        // gives the starts 0 and 3.
        searchFrom = lineStart + line.size();
        // With embedded fonts the link travels inside the run, its start counted from the line:
        // link byte 10 in a line starting at 4 becomes 6, and a line that starts behind the link's
        // first byte gets 0.
        if (link && embedded_ && std::max(link->from, lineStart) < lineStart + line.size()) {
            pages_.back().back() = [&] {
                TextRun run = std::get<TextRun>(pages_.back().back());
                run.linkUri = link->uri;
                run.linkFrom = std::max(link->from, lineStart) - lineStart;
                return run;
            }();
        } else if (link) {
            // The box reaches from 0.9 of the font size above the baseline to 0.25 below it. With
            // embedded fonts this branch is reached just for lines before the link, where markLink
            // adds nothing.
            markLink(*link, text, line, lineStart, x_ + offset, baseline - 0.9 * sizeMm, 1.15 * sizeMm,
                     fitted.sizePt);
        }
    }
    if (lineBreak) {
        x_ = margin;
        y_ = slotTop + slotHeight;
    } else {
        // After a wrapped text the next cell stands beside the last line, not the first, and so on
        // the page where that line ended up.
        x_ += w;
        y_ = slotTop;
    }
}

void PageFlowDocument::ln(double h) {
    x_ = margin;
    y_ += h;
}

void PageFlowDocument::setY(double y) {
    x_ = margin;
    // setY(-15) gives 282 mm, below the break line, so a cell placed there stays on the page only
    // inside a hook.
    y_ = y >= 0 ? y : pageHeight + y;
}

void PageFlowDocument::image(const FlateImage& image, double w, double h) {
    if (pages_.empty() || closed_)
        throw ReportError("an image needs an open page");
    if (embedded_) {
        // The image is stored before any page break, so a failure leaves the layout as it was. The
        // pointer is handed back to drawImage later; in the core font mode the same field holds an
        // HPDF_Image instead.
        const void* kept = embedded_->keepImage(image);
        breakPageFor(h);
        pages_.back().emplace_back(ImageBox{const_cast<void*>(kept), x_, y_, w, h});
        y_ += h;
        return;
    }
    HPDF_Image loaded = loadFlateImage(library_->doc, image);
    // loadFlateImage may return null without the callback having run; the error is then fetched so
    // that the check below can throw it.
    if (!loaded)
        library_->adoptError();
    library_->check("embed an image");
    breakPageFor(h);
    pages_.back().emplace_back(ImageBox{loaded, x_, y_, w, h});
    y_ += h;
}

// Draws the marks in the order they were added, so later ones lie on top. One check per page is
// enough for the drawing calls, as the first error is kept until then.
void PageFlowDocument::render() {
    HPDF_Doc doc = library_->doc;
    const std::string total = std::to_string(pages_.size());
    for (const auto& marks : pages_) {
        HPDF_Page page = HPDF_AddPage(doc);
        HPDF_Page_SetWidth(page, toPoints(pageWidth));
        HPDF_Page_SetHeight(page, toPoints(pageHeight));
        for (const auto& mark : marks) {
            if (const auto* run = std::get_if<TextRun>(&mark)) {
                // A copy, so that the replaced alias does not change the stored mark.
                std::string text = run->latin1;
                replaceAll(text, alias_, total);
                const HPDF_Point at = toPdf(run->x, run->baseline);
                HPDF_Page_BeginText(page);
                HPDF_Page_SetFontAndSize(page, library_->font(run->coreFont),
                                         static_cast<HPDF_REAL>(run->sizePt));
                HPDF_Page_TextOut(page, at.x, at.y, text.c_str());
                HPDF_Page_EndText(page);
            } else if (const auto* box = std::get_if<ImageBox>(&mark)) {
                // The library places an image by its lower left corner: a box at y 50 with height
                // 40 has its bottom at 90 mm, which is 207 mm or about 586.77 points from the page
                // bottom.
                const HPDF_Point bottomLeft = toPdf(box->x, box->y + box->h);
                HPDF_Page_DrawImage(page, static_cast<HPDF_Image>(box->image), bottomLeft.x, bottomLeft.y,
                                    toPoints(box->w), toPoints(box->h));
            } else {
                const auto& link = std::get<LinkBox>(mark);
                const HPDF_Point bottomLeft = toPdf(link.x, link.y + link.h);
                const HPDF_Point topRight = toPdf(link.x + link.w, link.y);
                HPDF_Annotation annotation = HPDF_Page_CreateURILinkAnnot(
                    page, HPDF_Rect{bottomLeft.x, bottomLeft.y, topRight.x, topRight.y}, link.uri.c_str());
                // A border width of 0 keeps viewers from drawing a frame around the link.
                HPDF_LinkAnnot_SetBorderStyle(annotation, 0, 0, 0);
            }
        }
        library_->check("draw a page");
    }
}

namespace {

// std::tm counts years from 1900 and months from 0, so tm_year 126 and tm_mon 5 mean June 2026.
// The offset is split into sign and size: -150 minutes become '-', 2 and 30.
HPDF_Date pdfDate(const LocalTime& time) {
    const std::tm& at = time.calendar;
    const int offset = std::abs(time.utcOffsetMinutes);
    HPDF_Date date{};
    date.year = at.tm_year + 1900;
    date.month = at.tm_mon + 1;
    date.day = at.tm_mday;
    date.hour = at.tm_hour;
    date.minutes = at.tm_min;
    // tm_sec may be 60 in a leap second, while a PDF date ends at 59.
    date.seconds = std::min(at.tm_sec, 59);
    date.ind = time.utcOffsetMinutes == 0 ? 'Z' : time.utcOffsetMinutes > 0 ? '+' : '-';
    date.off_hour = offset / 60;
    date.off_minutes = offset % 60;
    return date;
}

/// The library writes a trailer /ID only for encrypted files, so it is added here: two copies of a digest
/// of the file. The trailer follows the cross-reference table, so no offset moves.
void addTrailerId(std::string& bytes) {
    static const std::string trailer = "trailer\n<<\n";
    // Searches from the end, where the trailer stands, so equal bytes earlier in the file are not
    // taken for it.
    const auto at = bytes.rfind(trailer);
    if (at == std::string::npos)
        throw ReportError("the composed report has no trailer");
    // fromRawData does not copy, so `bytes` must stay unchanged until the digest is made; the
    // insertion comes after it. Equal files get equal identifiers.
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                 QCryptographicHash::Md5)
            .toHex()
            .toUpper();
    const std::string id = "<" + digest.toStdString() + ">";
    // Goes right behind the opening "<<", so the entry is inside the trailer dictionary.
    bytes.insert(at + trailer.size(), "/ID [" + id + " " + id + "]\n");
}

} // namespace

void PageFlowDocument::writeInfo() {
    if (!info_)
        return;
    HPDF_Doc doc = library_->doc;
    // With the UTF-8 encoder current, the library writes the texts as UTF-16 with a byte order mark.
    HPDF_UseUTFEncodings(doc);
    HPDF_SetCurrentEncoder(doc, "UTF-8");
    const std::pair<HPDF_InfoType, const std::string*> texts[] = {{HPDF_INFO_TITLE, &info_->title},
                                                                  {HPDF_INFO_AUTHOR, &info_->author},
                                                                  {HPDF_INFO_SUBJECT, &info_->subject},
                                                                  {HPDF_INFO_CREATOR, &info_->creator}};
    // Empty texts are left out of the dictionary rather than written as empty entries.
    for (const auto& [type, text] : texts)
        if (!text->empty())
            HPDF_SetInfoAttr(doc, type, text->c_str());
    const HPDF_Date date = pdfDate(info_->created);
    HPDF_SetInfoDateAttr(doc, HPDF_INFO_CREATION_DATE, date);
    HPDF_SetInfoDateAttr(doc, HPDF_INFO_MOD_DATE, date);
    library_->check("write the document information");
}

namespace {

/// A PDF date with the local offset from UTC: "D:20260607090503+02'00'".
std::string pdfDateText(const LocalTime& time) {
    const HPDF_Date date = pdfDate(time);
    // The longest usual form, with sign and offset, has 23 characters and the closing zero; UTC
    // ends in Z without an offset.
    char text[32];
    if (date.ind == 'Z')
        std::snprintf(text, sizeof text, "D:%04d%02d%02d%02d%02d%02dZ", date.year, date.month, date.day,
                      date.hour, date.minutes, date.seconds);
    else
        std::snprintf(text, sizeof text, "D:%04d%02d%02d%02d%02d%02d%c%02d'%02d'", date.year, date.month,
                      date.day, date.hour, date.minutes, date.seconds, date.ind, date.off_hour,
                      date.off_minutes);
    return text;
}

} // namespace

std::string PageFlowDocument::renderEmbedded() {
    if (info_)
        embedded_->setInfo(info_->title, info_->author, info_->subject, info_->creator,
                           pdfDateText(info_->created));
    const std::string total = std::to_string(pages_.size());
    for (const auto& marks : pages_) {
        embedded_->beginPage();
        for (const auto& mark : marks) {
            // LinkBox marks need no branch: with embedded fonts `cell` puts each link into its
            // run, so none are made.
            if (const auto* run = std::get_if<TextRun>(&mark)) {
                std::string text = run->text;
                replaceAll(text, alias_, total);
                embedded_->drawText({run->family, run->style, run->sizePt, run->x, run->baseline, text,
                                     run->linkUri, run->linkFrom});
            } else if (const auto* box = std::get_if<ImageBox>(&mark)) {
                embedded_->drawImage(box->image, box->x, box->y, box->w, box->h);
            }
        }
    }
    return embedded_->finish();
}

std::string PageFlowDocument::output() {
    if (closed_)
        throw ReportError("the document has been output already");
    // A document without content still gets one page, with its header and footer; the open action
    // below needs a first page.
    if (pages_.empty())
        addPage();
    // addPage ends just the pages before a new one, so the last footer runs here. The document is
    // closed after it, because cells in the footer would be refused otherwise, and before
    // rendering, so a failed output cannot be repeated.
    endPage();
    closed_ = true;
    if (embedded_)
        return renderEmbedded();
    render();

    HPDF_Doc doc = library_->doc;
    HPDF_SetPageLayout(doc, HPDF_PAGE_LAYOUT_ONE_COLUMN);
    HPDF_Destination fitWidth = HPDF_Page_CreateDestination(HPDF_GetPageByIndex(doc, 0));
    // The destination's top is measured from the page bottom, so the full height, about 841.89
    // points, shows the page from its upper edge.
    HPDF_Destination_SetFitH(fitWidth, toPoints(pageHeight));
    HPDF_SetOpenAction(doc, fitWidth);
    library_->check("set the viewer hints");
    // Has to come before the save, which writes the file from the document as it stands.
    writeInfo();

    HPDF_SaveToStream(doc);
    library_->check("compose the file");
    std::string bytes(HPDF_GetStreamSize(doc), '\0');
    // Goes in as the room in the buffer and comes back as the number of bytes read, to which the
    // string is then cut.
    auto size = static_cast<HPDF_UINT32>(bytes.size());
    // Reading the whole stream ends at its end, which the library reports as an error of its own.
    if (HPDF_ReadFromStream(doc, reinterpret_cast<HPDF_BYTE*>(bytes.data()), &size) == HPDF_STREAM_EOF)
        library_->forgetError();
    library_->check("read the composed file");
    bytes.resize(size);
    addTrailerId(bytes);
    return bytes;
}

} // namespace survey
