/*
 * Writes survey reports as PDF files, reads them back and compares word boxes, fonts, images,
 * links, metadata and rendered pixels with the expected layout. A typical test sets the fixture's
 * state, settings or clock, writes the report, then takes words from the finished file.
 * `textLines` and `findLine` pick out a line of those words, and `cellTop` and `fontSize` turn its
 * box back into the layout values that produced it. Inputs must change before the report is
 * written, and a loop that spoils shared state or figure files restores them before its next case.
 * Some checks run the Poppler tools `pdfinfo`, `pdfimages` and `pdftoppm`, so these must be
 * available.
 */
#include <QImage>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "pdf_reader.h"
#include "report/page_flow_document.h"
#include "report_fixture.h"
#include "support/fake_form.h"
#include "survey/intake.h"

namespace survey::testing {
namespace {

// Must stay well below the distances it has to tell apart: one blank of 12 pt text (1.06 mm), one
// wrapped line (3.53 mm) and one cell (10 mm). At 100 dpi a pixel is 0.254 mm, so it still allows
// an edge to be off by nearly two pixels.
constexpr double tolerance = 0.5; // mm

/// Ascender and descender of a core font (its AFM metrics), which place a word's box around its baseline.
struct FontMetrics {
    // Both values are fractions of the font size. The descent is negative, so `ascent - descent`
    // is the full box height: 0.9 of the size for Times, 0.925 for Helvetica.
    double ascent;
    double descent;
};
constexpr FontMetrics times{0.683, -0.217};
constexpr FontMetrics helvetica{0.718, -0.207};

/// One line of text as a reader sees it: the words that share a baseline, joined by single blanks.
struct TextLine {
    int page;
    double xMin;
    double yMin;
    // In millimetres from the top of the page, so `yMin` is the upper edge of the box and `yMax`
    // the lower one.
    double yMax;
    std::string text;
};

// Compares each word only with the line before it, so the words of a line must arrive one after
// another. It matches on the top of the box instead of the baseline itself, which means words of
// different sizes on one baseline become separate lines. Joining with one blank loses the real
// gaps; a test that cares about blanks has to measure the words.
std::vector<TextLine> textLines(const std::vector<PdfWord>& words) {
    std::vector<TextLine> lines;
    for (const auto& word : words) {
        if (!lines.empty() && lines.back().page == word.page &&
            std::abs(lines.back().yMin - word.yMin) < 0.01)
            lines.back().text += " " + word.text;
        else
            lines.push_back({word.page, word.xMin, word.yMin, word.yMax, word.text});
    }
    return lines;
}

// Returns the first line on the page that begins with `start`, or null if there is none. The
// pointer refers into `lines`, so that vector must outlive it and stay unchanged.
const TextLine* findLine(const std::vector<TextLine>& lines, int page, const std::string& start) {
    const auto found = std::find_if(lines.begin(), lines.end(), [&](const TextLine& line) {
        // `rfind` with position 0 can only match at the very beginning, which makes this a prefix
        // test that doesn't search the rest of the line.
        return line.page == page && line.text.rfind(start, 0) == 0;
    });
    return found == lines.end() ? nullptr : &*found;
}

/// The top of the 10 mm cell that set this line: the baseline lies at top + 5 + 0.3 x the font size.
double cellTop(const TextLine& line, FontMetrics font) {
    const double size = (line.yMax - line.yMin) / (font.ascent - font.descent);
    const double baseline = line.yMin + font.ascent * size;
    return baseline - 5.0 - 0.3 * size;
}

/// The box of the pixels of one colour on a page rendered at `dpi`, in millimetres.
struct Box {
    double left = 0, top = 0, right = 0, bottom = 0;
};

// Returns nothing if no pixel comes close to the colour. Otherwise the box spans all matching
// pixels, including stray ones, so the colour must not occur elsewhere on the page.
std::optional<Box> colourBox(const QImage& page, QColor colour, double dpi) {
    // The limits start inside out, so the first matching pixel sets all four, and a `right` still
    // at -1 afterwards means that nothing matched.
    int left = page.width(), top = page.height(), right = -1, bottom = -1;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor pixel = page.pixelColor(x, y);
            // The differences of the three channels are added up, and a total of up to 30 still
            // counts as the same colour. This absorbs small shifts from rendering.
            if (std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green()) +
                    std::abs(pixel.blue() - colour.blue()) >
                30)
                continue;
            left = std::min(left, x);
            // The right and bottom limits lie one past the last pixel, so a single matching pixel
            // gives a box one pixel wide and not an empty one.
            right = std::max(right, x + 1);
            top = std::min(top, y);
            bottom = std::max(bottom, y + 1);
        }
    if (right < 0)
        return std::nullopt;
    const double mm = 25.4 / dpi;
    return Box{left * mm, top * mm, right * mm, bottom * mm};
}

TEST(ReportTimeStamp, FormatsDayMonthYearAndMicrosecondsWithEnglishMonths) {
    struct Case {
        // `month` counts from 0 as `tm_mon` does, so 5 stands for June, while `year` is the full
        // year and is reduced by 1900 below.
        int year, month, day, hour, minute, second, microsecond;
        const char* expected;
    };
    // The cases cover both ends of the month table and the padding: 7 microseconds must print as
    // `.000007`, since `.7` would read as 700000.
    const Case cases[] = {
        {2026, 5, 7, 9, 5, 3, 500000, "07-Jun-2026 (09:05:03.500000)"},
        {2027, 0, 1, 0, 0, 0, 7, "01-Jan-2027 (00:00:00.000007)"},
        {2026, 11, 31, 23, 59, 59, 999999, "31-Dec-2026 (23:59:59.999999)"},
        {2026, 8, 15, 12, 30, 45, 0, "15-Sep-2026 (12:30:45.000000)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        LocalTime time;
        time.calendar.tm_year = c.year - 1900;
        time.calendar.tm_mon = c.month;
        time.calendar.tm_mday = c.day;
        time.calendar.tm_hour = c.hour;
        time.calendar.tm_min = c.minute;
        time.calendar.tm_sec = c.second;
        time.microsecond = c.microsecond;
        EXPECT_EQ(reportTimeStamp(time), c.expected);
    }
}

// Checks the structure of the file, not its layout: page count and size, the fonts used, how the
// images are stored and the viewer settings.
TEST_F(ReportFixture, IsThreeA4PagesInCoreFontsWithRgbFigures) {
    writeReport();
    EXPECT_EQ(out_.str(), "Current Timestamp :  07-Jun-2026 (09:05:03.500000)\n");

    const auto sizes = pdfPageSizes(reportFile());
    // Stops the test on a wrong count; the image check below does the same because the loop after
    // it indexes `pages` by image number.
    ASSERT_EQ(sizes.size(), 3u);
    for (const auto& [width, height] : sizes) {
        EXPECT_NEAR(width, 210.0, 0.1);
        EXPECT_NEAR(height, 297.0, 0.1);
    }

    std::set<std::string> names;
    for (const PdfFont& font : pdfFonts(reportFile())) {
        SCOPED_TRACE(font.name);
        names.insert(font.name);
        EXPECT_EQ(font.type, "Type 1");
        EXPECT_EQ(font.encoding, "WinAnsi");
        // Core fonts are supplied by the reader, so the file only names them. An embedded font
        // would also add to the file size checked at the end.
        EXPECT_FALSE(font.embedded);
    }
    EXPECT_EQ(names, (std::set<std::string>{"Times-Roman", "Times-Bold", "Helvetica-Oblique"}));

    const auto images = pdfImages(reportFile());
    ASSERT_EQ(images.size(), 4u);
    // Images are listed in the order they appear in the document, so index 1 is 1.png, the one
    // figure of 401 x 201 pixels; the others are 400 x 220.
    const int pages[] = {1, 1, 2, 2}; // 4.png, 1.png, 2.png, 3.png
    for (std::size_t i = 0; i < images.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(images[i].page, pages[i]);
        EXPECT_EQ(images[i].type, "image"); // no soft mask anywhere
        EXPECT_EQ(images[i].colour, "rgb");
        EXPECT_EQ(images[i].bitsPerComponent, 8);
        EXPECT_EQ(images[i].encoding, "image"); // flate-compressed samples
        EXPECT_EQ(images[i].width, i == 1 ? 401 : 400);
        EXPECT_EQ(images[i].height, i == 1 ? 201 : 220);
    }

    const std::string bytes = readFile(reportFile());
    // Searches the raw bytes, which works only as long as these dictionaries are written
    // uncompressed.
    EXPECT_NE(bytes.find("/PageLayout /OneColumn"), std::string::npos);
    EXPECT_NE(bytes.find("/FitH"), std::string::npos);
    // One 400 x 220 RGB figure takes 264,000 bytes as plain samples, so this limit can only hold
    // if the one-colour figures are really compressed.
    EXPECT_LT(bytes.size(), 20000u);
}

// Compares the start of each line and the top of its cell with a table of the whole layout.
// Moving, adding or removing a text in the report means changing this table too.
TEST_F(ReportFixture, PlacesEveryTextAtItsCell) {
    writeReport();
    const auto lines = textLines(pdfWords(reportFile()));
    struct Case {
        int page;
        const char* start;
        FontMetrics font;
        double x; // where the text starts: the cell's x + 1 mm (+ a leading blank)
        double y; // the cell's top
    };
    // 12 x 0.25 x 25.4 / 72 = 1.06 mm, more than twice the tolerance, so a lost leading blank in
    // the one indented line is noticed.
    const double boldBlank = 12 * 0.25 * 25.4 / 72; // one blank of Times-Bold 12
    const Case cases[] = {
        {1, "Survey Report for", times, 51, 30},
        {1, "07-Jun-2026 (09:05:03.500000)", times, 71, 40},
        {1, "Page 1/3", helvetica, 97.62, 282},
        {2, "https://maps.example.test/maps/@12.918249,80.194524,20z", times, 31, 150},
        {2, "Page 2/3", helvetica, 97.62, 282},
        {3, "Survey Report for", times, 41, 30},
        {3, "Customer Name: Acme Farms", times, 21, 40},
        {3, "Surveyor Name: Field Team 2", times, 21, 50},
        {3, "Latitude: 12.918249", times, 21, 60},
        {3, "Longitude: 80.194524", times, 21, 70},
        {3, "Surface Type: Level Ground", times, 21, 80},
        {3, "Source 1 : ", times, 21, 90},
        {3, "Source 2 : ", times, 21, 100},
        {3, "Source 3 : 120.0 (m)", times, 21, 110},
        {3, "Reports are generated", times, 21, 120},
        {3, "geography of the area", times, 21, 130},
        {3, "to arrive at result.", times, 21, 140},
        {3, "water is projected.", times, 21, 150},
        {3, "may be in varied condition", times, 21 + boldBlank, 160},
        {3, "For more information refer to: https://maker.example.test/survey", times, 51, 170},
        {3, "Page 3/3", helvetica, 97.62, 282},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.page) + ": " + c.start);
        const TextLine* line = findLine(lines, c.page, c.start);
        ASSERT_NE(line, nullptr);
        EXPECT_NEAR(line->xMin, c.x, tolerance);
        EXPECT_NEAR(cellTop(*line, c.font), c.y, tolerance);
    }
    // The table names every line of the three pages, so an extra line fails here even though all
    // the listed ones were found.
    EXPECT_EQ(lines.size(), std::size(cases));
}

/// The font size of a line set in `font`, from the height of its box.
double fontSize(const TextLine& line, FontMetrics font) {
    return (line.yMax - line.yMin) / (font.ascent - font.descent) * 72 / 25.4;
}

/// The words of `text` in order, as a reader splits them.
std::vector<std::string> wordsOf(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// The counterpart of the shrinking test below: a title that fits must stay at 20 pt and must not
// be moved. The title starts 10 mm further left on page 3 than on page 1.
TEST_F(ReportFixture, AShortTitleKeepsItsSizeAndPlace) {
    writeReport();
    const auto lines = textLines(pdfWords(reportFile()));
    for (const auto& [page, x] : {std::pair{1, 51.0}, std::pair{3, 41.0}}) {
        SCOPED_TRACE(page);
        const TextLine* title = findLine(lines, page, "Survey Report for");
        ASSERT_NE(title, nullptr);
        EXPECT_NEAR(fontSize(*title, times), 20, 0.2);
        EXPECT_NEAR(title->xMin, x, tolerance);
        EXPECT_NEAR(cellTop(*title, times), 30, tolerance);
    }
}

TEST_F(ReportFixture, TextsThatWouldRunOffThePageShrinkThenWrapInsideTheMargins) {
    // Customer names of 110 and 117 characters, the longest the scan checks let through.
    const std::string customer = "Cooperativa Agrícola y Ganadera de los Productores Unidos del Valle del "
                                 "Maipo, Región Metropolitana, Chile Sur";
    const std::string capitals = "COOPERATIVA AGRÍCOLA Y GANADERA DE LOS PRODUCTORES UNIDOS DEL VALLE DEL "
                                 "MAIPO, REGIÓN METROPOLITANA DE SANTIAGO CHILE";
    struct Case {
        const char* name;
        std::string customer;
        std::string surveyor;
        std::string location;
        // Expected number of lines after shrinking and wrapping; each line beyond the first pushes
        // the later content down.
        int titleLines;
        int customerLines;
    };
    const Case cases[] = {
        {"title and customer set smaller", customer, "Ana María Núñez",
         "Ñuñoa, Región Metropolitana de Santiago", 1, 1},
        {"title and customer wrapped", capitals, "Ana María Núñez",
         "Parcela 14 del Fundo Santa Teresa de Ñuñoa, camino interior al estero, Región Metropolitana de "
         "Santiago, Chile",
         2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes its own report, and the words, lines and pointers below all belong to
        // that one report.
        writeReportFor(c.customer, c.surveyor, c.location);
        const auto words = pdfWords(reportFile());
        for (const PdfWord& word : words) {
            EXPECT_GE(word.xMin, 10 - tolerance) << word.text;
            // Here words only have to stay on the 210 mm page. The stricter right margin of 200 mm
            // applies to the title and customer texts and is checked in `wordsBetween`.
            EXPECT_LE(word.xMax, 210) << word.text;
        }
        // Collects the words whose boxes lie wholly between two heights, which gathers a wrapped
        // text without knowing how many lines it took. The lambda returns a value, so it can use
        // `EXPECT_` but not `ASSERT_`, which needs a void function.
        const auto wordsBetween = [&](int page, double top, double bottom) {
            std::vector<std::string> found;
            for (const PdfWord& word : words)
                if (word.page == page && word.yMin >= top && word.yMax <= bottom) {
                    EXPECT_LE(word.xMax, 200 + 0.1) << word.text;
                    found.push_back(word.text);
                }
            return found;
        };
        const auto lines = textLines(words);
        const std::string title = "Survey Report for  " + c.surveyor + " (" + c.location + ")";
        for (int page : {1, 3}) {
            SCOPED_TRACE(page);
            // The line that follows the title marks where it ends: the time stamp on page 1 and
            // the customer name on page 3.
            const TextLine* next = findLine(lines, page, page == 1 ? "07-Jun-2026" : "Customer Name:");
            ASSERT_NE(next, nullptr);
            // Comparing the full word list shows that wrapping neither dropped, repeated nor
            // reordered a word.
            EXPECT_EQ(wordsBetween(page, 30, next->yMin), wordsOf(title));
            const TextLine* first = findLine(lines, page, "Survey Report for");
            ASSERT_NE(first, nullptr);
            // 8 pt is the smallest size allowed, with 0.2 for measuring error. The next check
            // requires that the text did shrink from its normal 20 pt.
            EXPECT_GE(fontSize(*first, times), 8 - 0.2);
            EXPECT_LT(fontSize(*first, times), 20);
        }
        const TextLine* stamp = findLine(lines, 1, "07-Jun-2026");
        const TextLine* surveyorLine = findLine(lines, 3, "Surveyor Name:");
        const TextLine* customerLine = findLine(lines, 3, "Customer Name:");
        const TextLine* maker = findLine(lines, 3, "For more information");
        ASSERT_TRUE(stamp && surveyorLine && customerLine && maker);
        EXPECT_EQ(wordsBetween(3, customerLine->yMin, surveyorLine->yMin),
                  wordsOf("Customer Name: " + c.customer));
        EXPECT_GE(fontSize(*customerLine, times), 8 - 0.2);
        EXPECT_LT(fontSize(*customerLine, times), 12);
        // Each further line of a wrapped text moves the content below it down by one line pitch at 8 pt.
        const double pitch = 1.25 * 8 * 25.4 / 72;
        const double titleShift = (c.titleLines - 1) * pitch;
        const double customerShift = (c.customerLines - 1) * pitch;
        EXPECT_NEAR(cellTop(*stamp, times), 40 + titleShift, tolerance);
        // The customer line moves with the title only; its own extra line affects what comes after
        // it.
        EXPECT_NEAR(cellTop(*customerLine, times), 40 + titleShift, tolerance);
        EXPECT_NEAR(cellTop(*surveyorLine, times), 50 + titleShift + customerShift, tolerance);
        EXPECT_NEAR(cellTop(*maker, times), 170 + titleShift + customerShift, tolerance);
        EXPECT_EQ(pdfPageSizes(reportFile()).size(), 3u);
    }
}

/// The fields of `pdfinfo` output by name.
std::map<std::string, std::string> infoFields(const std::string& output) {
    std::map<std::string, std::string> fields;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        if (const auto colon = line.find(':'); colon != std::string::npos) {
            const auto value = line.find_first_not_of(' ', colon + 1);
            fields[line.substr(0, colon)] = value == std::string::npos ? "" : line.substr(value);
        }
    return fields;
}

TEST_F(ReportFixture, NamesItselfAndDatesItselfWithTheLocalOffset) {
    state_.surveyor = "Ana María Núñez";
    state_.locationName = "Ñuñoa, Región Metropolitana de Santiago";
    writeReport();
    // Not const, because `operator[]` inserts an empty string for a missing name; a field that is
    // absent then fails its comparison instead of throwing.
    auto fields = infoFields(runTool("pdfinfo", {"-isodates", reportFile().string()}));
    EXPECT_EQ(fields["Title"], "Survey Report — Acme Farms");
    EXPECT_EQ(fields["Author"], "Ana María Núñez");
    EXPECT_EQ(fields["Subject"], "Ñuñoa, Región Metropolitana de Santiago");
    EXPECT_EQ(fields["Creator"].rfind("Survey Form ", 0), 0u) << fields["Creator"];
    // Something has to follow the program name, but its text is left open so that a change there
    // doesn't break the test.
    EXPECT_GT(fields["Creator"].size(), std::string("Survey Form ").size());
    EXPECT_EQ(fields["CreationDate"], "2026-06-07T09:05:03+02");
    EXPECT_EQ(fields["ModDate"], "2026-06-07T09:05:03+02");

    clock_ = FixedClock([] {
        LocalTime west = juneMorning();
        // -450 minutes is 7 hours 30 minutes west and must print as `-07:30`. An offset that isn't
        // a whole number of hours shows that the minutes are written and that the sign covers both
        // parts.
        west.utcOffsetMinutes = -(7 * 60 + 30);
        return west;
    }());
    writeReport();
    fields = infoFields(runTool("pdfinfo", {"-isodates", reportFile().string()}));
    EXPECT_EQ(fields["CreationDate"], "2026-06-07T09:05:03-07:30");

    // A trailer /ID of two equal 16-byte strings, different for a different report.
    const std::regex id(R"(trailer\s*<<[^>]*/ID \[<([0-9A-F]{32})> <([0-9A-F]{32})>\])");
    std::smatch first;
    const std::string bytes = readFile(reportFile());
    ASSERT_TRUE(std::regex_search(bytes, first, id));
    EXPECT_EQ(first[1].str(), first[2].str());
    state_.surveyor = "Second Crew";
    writeReport();
    // Kept apart from `bytes` because `first` holds iterators into that string; overwriting it
    // would leave the earlier match dangling.
    const std::string second = readFile(reportFile());
    std::smatch other;
    ASSERT_TRUE(std::regex_search(second, other, id));
    // Only the surveyor differs between the two reports and the clock is the same, so the change
    // of ID comes from the content and not from the time.
    EXPECT_NE(other[1].str(), first[1].str());
}

// Checks the links from two sides: `pdfinfo` lists the page and target of each, and the rectangles
// from the raw file are compared with the boxes of the printed addresses.
TEST_F(ReportFixture, TheMapLinkAndTheMakerAddressAreLinksOverTheirText) {
    writeReport();
    const std::string urls = runTool("pdfinfo", {"-url", reportFile().string()});
    EXPECT_NE(urls.find("2  Annotation    https://maps.example.test/maps/@12.918249,80.194524,20z\n"),
              std::string::npos)
        << urls;
    EXPECT_NE(urls.find("3  Annotation    https://maker.example.test/survey\n"), std::string::npos) << urls;

    // Each annotation's rectangle covers the address as a reader finds it on the page, and nothing else.
    const std::string bytes = readFile(reportFile());
    const std::regex rect(R"(/Rect \[ ([-0-9.]+) ([-0-9.]+) ([-0-9.]+) ([-0-9.]+) \]\s*/Type /Annot)");
    std::vector<Box> rects;
    constexpr double mmPerPoint = 25.4 / 72;
    // PDF measures in points from the bottom of the page, the word boxes in millimetres from the
    // top. The upper edge therefore comes from the fourth number and the lower edge from the
    // second, each subtracted from 297.
    for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), rect); it != std::sregex_iterator(); ++it)
        rects.push_back({std::stod((*it)[1]) * mmPerPoint, 297 - std::stod((*it)[4]) * mmPerPoint,
                         std::stod((*it)[3]) * mmPerPoint, 297 - std::stod((*it)[2]) * mmPerPoint});
    ASSERT_EQ(rects.size(), 2u);
    const auto words = pdfWords(reportFile());
    // In the same order as the annotations appear in the file, since `rects[i]` is compared with
    // `addresses[i]`. Neither address contains a blank, so each is read back as one word.
    const char* addresses[] = {"https://maps.example.test/maps/@12.918249,80.194524,20z",
                               "https://maker.example.test/survey"};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(addresses[i]);
        const auto word = std::find_if(words.begin(), words.end(),
                                       [&](const PdfWord& found) { return found.text == addresses[i]; });
        ASSERT_NE(word, words.end());
        EXPECT_NEAR(rects[i].left, word->xMin, 0.2);
        EXPECT_NEAR(rects[i].right, word->xMax, 0.2);
        EXPECT_LE(rects[i].top, word->yMin + 0.2);
        EXPECT_GE(rects[i].bottom, word->yMax - 0.2);
        // Keeps the rectangle lower than a 10 mm cell, so it can't reach over neighbouring lines.
        EXPECT_LT(rects[i].bottom - rects[i].top, 8);
    }
}

TEST_F(ReportFixture, AWrappedTextTallerThanAPageGoesOnOnTheNextPages) {
    std::string location;
    // Numbered words make every loss or swap visible. The loop stops at `Parcela1759`: 10 words of
    // 9 characters, 90 of 10, 900 of 11 and 760 of 12, blanks included, make 20010. The last blank
    // is then removed.
    for (int i = 0; location.size() < 20000; ++i)
        location += "Parcela" + std::to_string(i) + " ";
    location.pop_back();
    state_.locationName = location;
    writeReport();
    const auto words = pdfWords(reportFile());
    std::vector<std::string> parcels;
    std::set<int> pages;
    for (const PdfWord& word : words) {
        if (word.yMin > 280) // the footer
            continue;
        SCOPED_TRACE(word.text);
        // Body text must end above the line where the document breaks to a new page. Footer words
        // lie below it by design and were skipped above.
        EXPECT_LE(word.yMax, PageFlowDocument::breakLine + tolerance);
        EXPECT_LE(word.xMax, 210);
        // The first word of the location carries the opening parenthesis of the title, so both
        // spellings are collected.
        if (word.text.rfind("Parcela", 0) == 0 || word.text.rfind("(Parcela", 0) == 0) {
            EXPECT_LE(word.xMax, 200 + 0.1);
            parcels.push_back(word.text);
            pages.insert(word.page);
        }
    }
    // Both titles, each over more than one page, every word in order.
    const std::vector<std::string> title = wordsOf("(" + location + ")");
    // The title is printed on page 1 and again after the figures, so the whole word list is
    // expected twice, 3520 words in all.
    std::vector<std::string> expected = title;
    expected.insert(expected.end(), title.begin(), title.end());
    // The closing parenthesis is dropped on both sides, so the comparison doesn't depend on
    // whether it is attached to the last word.
    for (auto& word : expected)
        if (word.back() == ')')
            word.pop_back();
    for (auto& word : parcels)
        if (word.back() == ')')
            word.pop_back();
    ASSERT_EQ(parcels.size(), expected.size());
    for (std::size_t i = 0; i < parcels.size(); ++i)
        ASSERT_EQ(parcels[i], expected[i]) << "word " << i;
    EXPECT_GE(pages.size(), 5u);
}

// Measures the gaps between word boxes, since `textLines` would reduce them to single blanks. One
// blank at 20 pt is 1.76 mm, so the gap after "for" must be 3.53 mm.
TEST_F(ReportFixture, TitleKeepsTwoBlanksAfterForAndOneInsideTheParenthesis) {
    writeReport();
    std::vector<PdfWord> title;
    for (const PdfWord& word : pdfWords(reportFile()))
        if (word.page == 1 && word.yMax < 40)
            title.push_back(word);
    // The blank at the start of the place name separates the parenthesis from "Zazer)", which
    // makes it a word of its own at index 6.
    ASSERT_EQ(title.size(), 8u);                // Survey Report for Field Team 2 ( Zazer)
    const double blank = 20 * 0.25 * 25.4 / 72; // one blank of Times-Roman 20
    EXPECT_NEAR(title[3].xMin - title[2].xMax, 2 * blank, 0.1);
    EXPECT_EQ(title[6].text, "(");
    EXPECT_NEAR(title[7].xMin - title[6].xMax, blank, 0.1);
}

// Renders the first two pages and finds each figure by its colour. The right edge at 210 is the
// edge of the paper, so the figures pass the 200 mm margin that wrapped text keeps to.
TEST_F(ReportFixture, FiguresFillTheirBoxesAcrossTheRightMargin) {
    writeReport();
    // Must agree with the `-r` argument below, because `colourBox` uses it to turn pixels into
    // millimetres.
    const double dpi = 100;
    runTool("pdftoppm", {"-png", "-r", "100", "-f", "1", "-l", "2", reportFile().string(),
                         (dir_.path() / "page").string()});
    struct Case {
        int figure;
        int page;
        Box box;
    };
    const Case cases[] = {
        {4, 1, {10, 50, 210, 160}},
        {1, 1, {10, 170, 210, 270}},
        {2, 2, {10, 40, 210, 150}},
        {3, 2, {10, 160, 210, 270}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.figure) + ".png");
        QImage page;
        ASSERT_TRUE(page.load(
            QString::fromStdString((dir_.path() / ("page-" + std::to_string(c.page) + ".png")).string())));
        const auto box = colourBox(page, figureColour(c.figure), dpi);
        ASSERT_TRUE(box.has_value());
        EXPECT_NEAR(box->left, c.box.left, tolerance);
        EXPECT_NEAR(box->top, c.box.top, tolerance);
        EXPECT_NEAR(box->right, c.box.right, tolerance);
        EXPECT_NEAR(box->bottom, c.box.bottom, tolerance);
    }
}

/// A figure with detail in it, unlike the one-colour files of the fixture: stripes, a gradient and noise.
QImage detailedFigure(int figure) {
    QImage image(figure == 1 ? 401 : 400, figure == 1 ? 201 : 220, QImage::Format_ARGB32_Premultiplied);
    unsigned noise = static_cast<unsigned>(figure);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Unsigned arithmetic wraps around by definition, so the noise is the same on every
            // run. The seed is the figure number, which gives each figure its own pattern.
            noise = noise * 1103515245u + 12345u;
            const int shade = static_cast<int>((noise >> 16) & 0xFF);
            image.setPixel(x, y,
                           x < 100   ? (y / 10 % 2 ? qRgb(255, 255, 255) : figureColour(figure).rgb())
                           : x < 300 ? qRgb(x - 100, y, 60 * figure)
                                     : qRgb(shade, 255 - shade, shade / 3));
        }
    return image;
}

// The figure files hold plain colours, so finding the detailed pixels in the PDF proves that the
// images in memory were used.
TEST_F(ReportFixture, EmbedsTheFiguresHandedOverInsteadOfDecodingTheFiles) {
    std::map<int, QImage> drawn;
    ReportFigures figures;
    for (int figure : {1, 2, 3, 4}) {
        drawn[figure] = detailedFigure(figure);
        figures.add(std::to_string(figure) + ".png", drawn[figure]);
    }
    writeSurveyReport(state_, settings_, clock_, out_, &figures);

    runTool("pdfimages", {"-png", reportFile().string(), (dir_.path() / "embedded").string()});
    // The order in which the report places the figures, which is also how `pdfimages` numbers what
    // it extracts: `embedded-000.png` is 4.png.
    const int order[] = {4, 1, 2, 3};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(std::to_string(order[i]) + ".png");
        const QImage embedded(
            QString::fromStdString((dir_.path() / ("embedded-00" + std::to_string(i) + ".png")).string()));
        ASSERT_FALSE(embedded.isNull());
        // Both sides are converted to one format without alpha, so the comparison is about pixel
        // colours and not about how the images are stored.
        EXPECT_TRUE(embedded.convertToFormat(QImage::Format_RGB32) ==
                    drawn[order[i]].convertToFormat(QImage::Format_RGB32));
    }
    EXPECT_FALSE(figures.take("1.png").has_value()) << "a figure stays held after it was embedded";
}

// Handing over images doesn't replace the check of the files on disk: each spoiled file must still
// stop the report with its exact message and leave the earlier report as it was.
TEST_F(ReportFixture, FiguresHandedOverStillNeedTheirFiles) {
    writeReport();
    const std::string earlier = readFile(reportFile());
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path& folder)> spoil;
        const char* message;
    };
    const Case cases[] = {
        {"missing figure", [](auto& folder) { std::filesystem::remove(folder / "2.png"); },
         "the image Acme Farms/2.png does not exist"},
        {"figure that is no PNG",
         [](auto& folder) { std::ofstream(folder / "3.png", std::ios::binary) << "not an image"; },
         "the image Acme Farms/3.png cannot be read as PNG"},
        {"folder in place of a figure",
         [](auto& folder) {
             std::filesystem::remove(folder / "1.png");
             std::filesystem::create_directory(folder / "1.png");
         },
         "the image Acme Farms/1.png does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, because embedding a figure takes it out of the collection.
        ReportFigures figures;
        for (int figure : {1, 2, 3, 4})
            figures.add(std::to_string(figure) + ".png", detailedFigure(figure));
        c.spoil(folder());
        try {
            writeSurveyReport(state_, settings_, clock_, out_, &figures);
            ADD_FAILURE() << "no failure";
        } catch (const ReportError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
        EXPECT_EQ(readFile(reportFile()), earlier);
        // The last case leaves a folder named 1.png, which has to go before `writeFigures` can put
        // a file there again.
        std::filesystem::remove_all(folder() / "1.png");
        writeFigures();
    }
}

// The transparent pixels are black with zero alpha, so dropping the alpha channel instead of
// blending with white would show as a black half.
TEST_F(ReportFixture, TransparentPixelsOfAFigureShowWhitePaper) {
    QImage figure(400, 220, QImage::Format_ARGB32);
    figure.fill(figureColour(4));
    for (int y = 0; y < figure.height(); ++y)
        for (int x = 0; x < figure.width() / 2; ++x)
            figure.setPixel(x, y, qRgba(0, 0, 0, 0));
    ASSERT_TRUE(figure.save(QString::fromStdString((folder() / "4.png").string()), "PNG"));
    writeReport();
    runTool("pdftoppm", {"-png", "-r", "50", "-f", "1", "-l", "1", reportFile().string(),
                         (dir_.path() / "page").string()});
    QImage page;
    ASSERT_TRUE(page.load(QString::fromStdString((dir_.path() / "page-1.png").string())));
    // Must match the 50 dpi given to `pdftoppm`. The figure spans 10 to 210 mm and changes at 110,
    // so x = 50 falls in the transparent half and x = 160 in the opaque one.
    const double pxPerMm = 50 / 25.4;
    const auto at = [&](double xMm, double yMm) {
        return page.pixelColor(static_cast<int>(xMm * pxPerMm), static_cast<int>(yMm * pxPerMm));
    };
    EXPECT_EQ(at(50, 105).name(), "#ffffff");               // transparent half of 4.png
    EXPECT_EQ(at(160, 105).name(), figureColour(4).name()); // opaque half
}

// Feeds texts through `readFormEntries` as a form would and checks how they come out in print.
// Numbers always show a decimal part, so 13 prints as 13.0 in both the latitude line and the map
// link.
TEST_F(ReportFixture, PrintsTheSurveyValuesAsTheFormAndTheDrawLeftThem) {
    struct Case {
        const char* name;
        std::map<Entry, std::string> form;
        std::vector<std::pair<int, std::string>> expected; // page, line as read back
    };
    const std::vector<Case> cases = {
        {"default place keeps its leading blank",
         {},
         {{1, "Survey Report for Field Team 2 ( Zazer)\n"},
          {3, "Survey Report for Field Team 2 ( Zazer)\n"}}},
        {"latitude 13",
         {{Entry::latitude, "13"}},
         {{3, "\nLatitude: 13.0\n"}, {2, "/maps/@13.0,80.194524,20z\n"}}},
        {"first source of depth 300 with k1 = 57",
         {{Entry::depthRange, "300"}},
         {{3, "\nSource 1 : 170.99999999999997 (m)\n"}, {3, "\nSource 2 : 225.0 (m)\n"}}},
        {"accented Latin-1 names",
         {{Entry::customerName, "Café Ñandú"},
          {Entry::surveyorName, "José Peña Müller"},
          {Entry::locationName, "Zürich Süd"}},
         {{1, "Survey Report for José Peña Müller (Zürich Süd)\n"},
          {3, "\nCustomer Name: Café Ñandú\n"},
          {3, "\nSurveyor Name: José Peña Müller\n"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, so what one case enters doesn't carry over into the next.
        SurveyState state = state_;
        FakeForm form;
        form.texts = c.form;
        readFormEntries(form, state);
        // In double arithmetic 300 x 0.57 gives 170.99999999999997, and the report must print it
        // unrounded; 300 x 0.75 is exact and prints as 225.0.
        state.sourceDepths.first = static_cast<double>(state.depthRange) * (57 / 100.0);
        state.sourceDepths.second = static_cast<double>(state.depthRange) * (75 / 100.0);
        writeSurveyReport(state, settings_, clock_, out_);
        // The report is named after the customer, and one case changes that name, so the path is
        // built from the case's own state.
        const auto file = folder() / (*state.customer + ".pdf");
        for (const auto& [page, text] : c.expected)
            EXPECT_NE(pdfPageText(file, page).find(text), std::string::npos)
                << "page " << page << ": " << text;
    }
}

TEST_F(ReportFixture, ReplacesAnEarlierReport) {
    writeReport();
    state_.surveyor = "Second Crew";
    writeReport();
    EXPECT_NE(pdfPageText(reportFile(), 3).find("Surveyor Name: Second Crew"), std::string::npos);
}

// An unset surveyor is not an error. The label and the title are still printed, with nothing where
// the name would be.
TEST_F(ReportFixture, UnsetSurveyorPrintsAsEmptyText) {
    state_.surveyor.reset();
    writeReport();
    const std::string page3 = pdfPageText(reportFile(), 3);
    EXPECT_NE(page3.find("Survey Report for ( Zazer)\n"), std::string::npos);
    EXPECT_NE(page3.find("\nSurveyor Name:\n"), std::string::npos);
}

// Unlike the test of figures handed over, this one also spoils texts and settings, and it looks
// for only part of each message.
TEST_F(ReportFixture, AFailureLeavesTheEarlierReportAndNoOtherFile) {
    writeReport();
    const std::string earlier = readFile(reportFile());
    struct Case {
        const char* name;
        std::function<void(SurveyState&, Settings&, const std::filesystem::path& folder)> spoil;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"a Khitan letter, which no installed font draws, in the place name",
         [](SurveyState& state, Settings&, auto&) { state.locationName = "Field \U00018B00"; },
         "U+18B00, a character of the Khitan Small Script script"},
        {"missing figure",
         [](SurveyState&, Settings&, auto& folder) { std::filesystem::remove(folder / "2.png"); }, "2.png"},
        {"figure that is no PNG",
         [](SurveyState&, Settings&, auto& folder) {
             std::ofstream(folder / "3.png", std::ios::binary) << "not an image";
         },
         "3.png"},
        {"no map base setting", [](SurveyState&, Settings& settings, auto&) { settings.mapBase.reset(); },
         "links/map_base"},
        {"no maker address setting",
         [](SurveyState&, Settings& settings, auto&) { settings.makerUrl.reset(); }, "links/maker_url"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SurveyState savedState = state_;
        const Settings savedSettings = settings_;
        c.spoil(state_, settings_, folder());
        try {
            writeReport();
            ADD_FAILURE() << "no failure";
        } catch (const std::exception& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
        EXPECT_EQ(readFile(reportFile()), earlier);
        std::set<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(folder()))
            files.insert(entry.path().filename().string());
        // Some cases remove or replace these two figures, so they are left out and one expected
        // set fits all cases. A leftover partial or temporary file would still show up as an extra
        // name.
        files.erase("2.png");
        files.erase("3.png");
        EXPECT_EQ(files, (std::set<std::string>{"1.png", "4.png", "Acme Farms.pdf"}));
        // State, settings and figures are put back together; otherwise a later case could fail
        // because of an earlier one and not for its own reason.
        state_ = savedState;
        settings_ = savedSettings;
        writeFigures();
    }
}

TEST_F(ReportFixture, AReportPathTakenByAFolderFailsAndLeavesNoFileBehind) {
    std::filesystem::create_directory(reportFile());
    EXPECT_THROW(writeReport(), std::runtime_error);
    EXPECT_TRUE(std::filesystem::is_directory(reportFile()));
    // The four figures and the folder standing in the report's place make five; a sixth entry
    // would be a file left over from the failed write.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder()), {}), 5);
}

} // namespace
} // namespace survey::testing
