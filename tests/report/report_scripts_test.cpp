#include <QImage>

#include <cstdio>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "pdf_reader.h"
#include "report_fixture.h"

namespace survey::testing {
namespace {

/// The customer, surveyor and location names of one language, as a crew there would type them.
struct Names {
    const char* language;
    std::string customer;
    std::string surveyor;
    std::string location;
};

const std::vector<Names>& namesInEveryScript() {
    static const std::vector<Names> names = {
        {"Polish", "Łódź Zakłady Mięsne", "Małgorzata Żółkiewska", "Kraków Wschód"},
        {"Turkish", "İzmir Tarım Şirketi", "Ömer Çağlar Güneş", "İzmir"},
        {"Czech", "Zemědělství Říčany", "Jiří Dvořák", "Brno – Černá Pole"},
        {"Greek", "Ελληνικό Αγρόκτημα", "Γιώργος Παπαδόπουλος", "Ελληνικό"},
        {"Russian", "Новосибирск Агро", "Сергей Иванов", "Новосибирск"},
        {"Chinese", "上海农场有限公司", "王小明", "上海浦东"},
        {"Arabic", "مزرعة النخيل", "محمد عبد الرحمن", "الرياض"},
        {"Hindi", "कृषि फार्म", "राजेश कुमार शर्मा", "नई दिल्ली"},
        {"Tamil", "தமிழ்நாடு பண்ணை", "செல்வக்குமார்", "சென்னை"},
    };
    return names;
}

const Names& namesIn(const std::string& language) {
    for (const Names& names : namesInEveryScript())
        if (names.language == language)
            return names;
    throw std::logic_error("no names in " + language);
}

/// pdftotext sets a right-to-left line between the direction marks U+202B and U+202C; they are the
/// reader's, not the text's.
std::string withoutDirectionMarks(std::string text) {
    for (const std::string mark : {"\u202B", "\u202C"})
        for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark))
            text.erase(at, mark.size());
    return text;
}

class ScriptReport : public ReportFixture {
protected:
    using ReportFixture::writeReportFor;
    void writeReportFor(const Names& names) {
        writeReportFor(names.customer, names.surveyor, names.location);
    }

    /// The installed font file of an embedded font, found by its PostScript name.
    static std::string fontFile(const std::string& postScriptName) {
        std::string file = runTool("fc-list", {":postscriptname=" + postScriptName, "file"});
        file = file.substr(0, file.find('\n'));
        while (!file.empty() && (file.back() == ' ' || file.back() == ':'))
            file.pop_back();
        return file;
    }

    /// The embedded font that is not a Liberation face and has (or lacks) "Bold" in its name.
    std::string scriptFont(bool bold) const {
        for (const PdfFont& font : pdfFonts(reportFile()))
            if (font.name.find("Liberation") == std::string::npos &&
                (font.name.find("Bold") != std::string::npos) == bold)
                return fontFile(font.name.substr(font.name.find('+') + 1));
        return "";
    }

    /// How well each text, shaped by hb-view in `font` at `sizePt`, and the same text merely mapped to
    /// glyphs, overlap their best place on the top 68 mm of page `page` (titles and names) rendered at 300
    /// dpi: one pair per text.
    std::vector<std::pair<double, double>> shapingOverlaps(int page, const std::string& font, double sizePt,
                                                           const std::vector<std::string>& texts) const {
        const std::filesystem::path render = dir_.path() / "page";
        runTool("pdftoppm", {"-r", "300", "-x", "0", "-y", "0", "-W", "2480", "-H", "800", "-gray", "-png",
                             "-singlefile", "-f", std::to_string(page), "-l", std::to_string(page),
                             reportFile().string(), render.string()});
        std::vector<std::string> arguments = {SURVEY_COMPARE_SHAPING, render.string() + ".png", font,
                                              std::to_string(static_cast<int>(sizePt * 300 / 72 + 0.5))};
        arguments.insert(arguments.end(), texts.begin(), texts.end());
        std::istringstream answer(runTool("/usr/bin/python3", arguments));
        std::vector<std::pair<double, double>> overlaps;
        for (std::string line; std::getline(answer, line);) {
            double shaped = 0, unshaped = 0;
            EXPECT_EQ(std::sscanf(line.c_str(), "shaped %lf unshaped %lf", &shaped, &unshaped), 2) << line;
            overlaps.emplace_back(shaped, unshaped);
        }
        EXPECT_EQ(overlaps.size(), texts.size());
        return overlaps;
    }
};

// Every name comes back out of the report as typed, in fonts embedded into the file; the core fonts,
// which print Latin-1 only, are not used at all in such a report.
TEST_F(ScriptReport, NamesInEveryScriptPrintInEmbeddedFontsAndCopyOutAsTyped) {
    for (const Names& names : namesInEveryScript()) {
        SCOPED_TRACE(names.language);
        writeReportFor(names);
        ASSERT_EQ(pdfPageSizes(reportFile()).size(), 3u);

        std::set<std::string> fonts;
        for (const PdfFont& font : pdfFonts(reportFile())) {
            SCOPED_TRACE(font.name);
            EXPECT_EQ(font.type, "CID TrueType");
            EXPECT_EQ(font.encoding, "Identity-H");
            EXPECT_TRUE(font.embedded);
            EXPECT_TRUE(font.subset);
            ASSERT_GT(font.name.size(), 7u);
            EXPECT_EQ(font.name[6], '+');
            fonts.insert(font.name.substr(7));
        }
        EXPECT_TRUE(fonts.count("LiberationSerif")) << "the serif face for the titles";
        EXPECT_TRUE(fonts.count("LiberationSerif-Bold")) << "the serif face for the detail lines";
        EXPECT_TRUE(fonts.count("LiberationSans-Italic")) << "the sans face for the footer";
        // Subsets indeed: the whole faces would be megabytes (a CJK face alone is over 20 MB).
        EXPECT_LT(std::filesystem::file_size(reportFile()), 1'000'000u);

        const std::string first = withoutDirectionMarks(pdfPageText(reportFile(), 1));
        const std::string last = withoutDirectionMarks(pdfPageText(reportFile(), 3));
        EXPECT_NE(first.find(names.location), std::string::npos) << first;
        EXPECT_NE(first.find(names.surveyor), std::string::npos) << first;
        EXPECT_NE(last.find("Customer Name: " + names.customer + "\n"), std::string::npos) << last;
        EXPECT_NE(last.find("Surveyor Name: " + names.surveyor + "\n"), std::string::npos) << last;
        EXPECT_NE(pdfPageText(reportFile(), 3).find("Page 3/3"), std::string::npos);
        // In reading order as well as in the order of the page's content.
        const std::string read = withoutDirectionMarks(
            runTool("pdftotext", {"-f", "3", "-l", "3", "-layout", reportFile().string(), "-"}));
        EXPECT_NE(read.find("Customer Name: " + names.customer + "\n"), std::string::npos) << read;
        EXPECT_NE(read.find("Surveyor Name: " + names.surveyor + "\n"), std::string::npos) << read;
    }
}

// A report in embedded fonts says of itself what a report in the core fonts does, follows its links and
// opens as one.
TEST_F(ScriptReport, NamesAndDatesItselfAndLinksItsAddressesAsACoreFontReportDoes) {
    writeReportFor(namesIn("Greek"));
    std::map<std::string, std::string> fields;
    std::istringstream info(runTool("pdfinfo", {"-isodates", reportFile().string()}));
    for (std::string line; std::getline(info, line);)
        if (const auto colon = line.find(':'); colon != std::string::npos)
            fields[line.substr(0, colon)] = line.substr(line.find_first_not_of(' ', colon + 1));
    EXPECT_EQ(fields["Title"], "Survey Report — Ελληνικό Αγρόκτημα");
    EXPECT_EQ(fields["Author"], "Γιώργος Παπαδόπουλος");
    EXPECT_EQ(fields["Subject"], "Ελληνικό");
    EXPECT_EQ(fields["Creator"].rfind("Survey Form ", 0), 0u) << fields["Creator"];
    EXPECT_EQ(fields["CreationDate"], "2026-06-07T09:05:03+02");
    EXPECT_EQ(fields["ModDate"], "2026-06-07T09:05:03+02");

    const std::string urls = runTool("pdfinfo", {"-url", reportFile().string()});
    EXPECT_NE(urls.find("https://maps.example.test/maps/@12.918249,80.194524,20z"), std::string::npos)
        << urls;
    EXPECT_NE(urls.find("https://maker.example.test/survey"), std::string::npos) << urls;

    const std::string bytes = readFile(reportFile());
    EXPECT_TRUE(std::regex_search(bytes, std::regex(R"(trailer\s*<<[^>]*/ID \[<([0-9A-F]{32})> <\1>\])")));
    EXPECT_NE(bytes.find("/PageLayout /OneColumn"), std::string::npos);
    EXPECT_NE(bytes.find("/FitH"), std::string::npos);

    // The figures keep their pixels: the middle of each figure's box shows its colour.
    struct Figure {
        int number;
        int page;
        double yMiddle; // mm
    };
    for (const Figure figure : {Figure{4, 1, 105}, Figure{1, 1, 220}, Figure{2, 2, 95}, Figure{3, 2, 215}}) {
        SCOPED_TRACE(figure.number);
        const std::filesystem::path render = dir_.path() / "figures";
        runTool("pdftoppm", {"-r", "25", "-png", "-singlefile", "-f", std::to_string(figure.page), "-l",
                             std::to_string(figure.page), reportFile().string(), render.string()});
        const QImage page(QString::fromStdString(render.string() + ".png"));
        ASSERT_FALSE(page.isNull());
        const QColor seen =
            page.pixelColor(static_cast<int>(110 * 25 / 25.4), static_cast<int>(figure.yMiddle * 25 / 25.4));
        const QColor expected = figureColour(figure.number);
        EXPECT_LE(std::abs(seen.red() - expected.red()) + std::abs(seen.green() - expected.green()) +
                      std::abs(seen.blue() - expected.blue()),
                  12)
            << seen.name().toStdString();
    }
    // Stored without loss, as the core-font report stores them.
    for (const PdfImage& image : pdfImages(reportFile()))
        EXPECT_NE(image.encoding, "jpeg");
}

// Joining forms, conjuncts and right-to-left order, compared with an independent shaper: hb-view's
// rendering of each name is found on the rendered pages, and the same characters without shaping match
// clearly worse. The match is not perfect where a name has blanks: they are set in the Latin face, whose
// blank is wider than the script face's.
TEST_F(ScriptReport, ArabicHindiAndTamilNamesAreShapedAsAnIndependentShaperShapesThem) {
    for (const char* language : {"Arabic", "Hindi", "Tamil"}) {
        SCOPED_TRACE(language);
        const Names& names = namesIn(language);
        writeReportFor(names);
        const std::string regular = scriptFont(false);
        const std::string bold = scriptFont(true);
        ASSERT_FALSE(regular.empty());
        ASSERT_FALSE(bold.empty());
        struct Place {
            int page;
            const std::string& font;
            double sizePt;
            std::vector<std::string> texts;
        };
        const Place places[] = {
            {1, regular, 20, {names.surveyor, names.location}}, // the first title
            {3, regular, 20, {names.location}},                 // the second title
            {3, bold, 12, {names.customer, names.surveyor}},    // the detail lines
        };
        for (const Place& place : places) {
            SCOPED_TRACE("page " + std::to_string(place.page));
            const auto overlaps = shapingOverlaps(place.page, place.font, place.sizePt, place.texts);
            for (std::size_t i = 0; i < overlaps.size() && i < place.texts.size(); ++i) {
                SCOPED_TRACE(place.texts[i]);
                EXPECT_GT(overlaps[i].first, 0.6);
                EXPECT_GT(overlaps[i].first - overlaps[i].second, 0.15);
            }
        }
    }
}

} // namespace
} // namespace survey::testing
