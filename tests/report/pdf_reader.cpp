/*
 * Runs the poppler tools as child processes and turns their text output into page sizes, fonts,
 * images and words that tests can compare. The readers hand their arguments to runTool and pick
 * values out of the text it returns, by regular expression or, for tables, by blank-separated
 * cells. Lines that do not fit are skipped without an error, so a changed tool format shows up as
 * missing results. Page sizes and word positions go from points to millimetres on the way.
 */
#include "pdf_reader.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

namespace survey::testing {

namespace {

constexpr double mmPerPoint = 25.4 / 72.0;

std::string unescapeXml(std::string text) {
    // The ampersand comes last so that each escape is undone only once: "&amp;lt;" ends as "&lt;"
    // and not as "<".
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [from, to] : entities)
        for (auto pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + 1))
            text.replace(pos, std::strlen(from), to);
    return text;
}

std::vector<std::string> fields(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> result;
    for (std::string field; in >> field;)
        result.push_back(field);
    return result;
}

} // namespace

// QProcess takes the arguments as a list with no shell between, so blanks and quotes in a path
// need no escaping. The program gets 10 s to start and 60 s to finish. A failure is recorded with
// EXPECT, since ASSERT cannot stand in a function that returns a value; the caller goes on with
// whatever output was read.
std::string runTool(const std::string& program, const std::vector<std::string>& arguments) {
    QStringList list;
    for (const auto& argument : arguments)
        list << QString::fromStdString(argument);
    QProcess process;
    process.start(QString::fromStdString(program), list);
    const bool finished = process.waitForStarted(10000) && process.waitForFinished(60000);
    const std::string output = process.readAllStandardOutput().toStdString();
    EXPECT_TRUE(finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        << program << " failed: " << process.readAllStandardError().toStdString();
    return output;
}

std::vector<std::pair<double, double>> pdfPageSizes(const std::filesystem::path& file) {
    // Only with a page range does pdfinfo print a numbered line per page, such as "Page 1 size:
    // 595.28 x 841.89 pts", which becomes 210.0 by 297.0 mm.
    const std::string info = runTool("pdfinfo", {"-f", "1", "-l", "1000", file.string()});
    static const QRegularExpression size(R"(Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts)");
    std::vector<std::pair<double, double>> sizes;
    for (auto match = size.globalMatch(QString::fromStdString(info)); match.hasNext();) {
        const auto found = match.next();
        sizes.emplace_back(found.captured(1).toDouble() * mmPerPoint,
                           found.captured(2).toDouble() * mmPerPoint);
    }
    return sizes;
}

std::vector<PdfFont> pdfFonts(const std::filesystem::path& file) {
    std::istringstream lines(runTool("pdffonts", {file.string()}));
    std::vector<PdfFont> fonts;
    int lineNumber = 0;
    for (std::string line; std::getline(lines, line);) {
        if (++lineNumber <= 2 || line.empty())
            continue;
        // name, type (two words for "Type 1"), encoding, emb, sub, uni, object, id
        const auto cells = fields(line);
        if (cells.size() < 8)
            continue;
        const std::size_t n = cells.size();
        std::string type = cells[1];
        // The type may take several cells, so the columns after it are counted from the end. "CID
        // TrueType" makes nine cells: i = 2 joins cells[2] to the type and the encoding is
        // cells[3]. A one-word type makes eight, and nothing is joined.
        for (std::size_t i = 2; i + 6 < n; ++i)
            type += " " + cells[i];
        fonts.push_back({cells[0], type, cells[n - 6], cells[n - 5] == "yes", cells[n - 4] == "yes"});
    }
    return fonts;
}

std::vector<PdfImage> pdfImages(const std::filesystem::path& file) {
    std::istringstream lines(runTool("pdfimages", {"-list", file.string()}));
    std::vector<PdfImage> images;
    int lineNumber = 0;
    for (std::string line; std::getline(lines, line);) {
        if (++lineNumber <= 2 || line.empty())
            continue;
        // page num type width height color comp bpc enc interp object ID x-ppi y-ppi size ratio
        const auto cells = fields(line);
        if (cells.size() < 14)
            continue;
        images.push_back({std::stoi(cells[0]), std::stoi(cells[3]), std::stoi(cells[4]), cells[5], cells[2],
                          std::stoi(cells[7]), cells[8], std::stod(cells[12]), std::stod(cells[13])});
    }
    return images;
}

std::vector<PdfWord> pdfWords(const std::filesystem::path& file) {
    const QString html = QString::fromStdString(runTool("pdftotext", {"-bbox", file.string(), "-"}));
    static const QRegularExpression token(
        R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    std::vector<PdfWord> words;
    // Page tags and words match in document order, so counting the tags numbers the words after
    // them, from 1.
    int page = 0;
    for (auto match = token.globalMatch(html); match.hasNext();) {
        const auto found = match.next();
        if (found.captured(0) == "<page ") {
            ++page;
            continue;
        }
        words.push_back({page, found.captured(1).toDouble() * mmPerPoint,
                         found.captured(2).toDouble() * mmPerPoint, found.captured(3).toDouble() * mmPerPoint,
                         found.captured(4).toDouble() * mmPerPoint,
                         unescapeXml(found.captured(5).toStdString())});
    }
    return words;
}

std::string pdfPageText(const std::filesystem::path& file, int page) {
    const std::string number = std::to_string(page);
    return runTool("pdftotext", {"-f", number, "-l", number, "-raw", file.string(), "-"});
}

} // namespace survey::testing
