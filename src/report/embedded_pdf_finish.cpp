/*
 * Rewrites the PDF that Qt's writer produced so that its texts copy out as they were given. parsed
 * splits the file into objects, the steps after it edit those objects in place, and serialised
 * joins them again with a new cross-reference table. Objects may therefore change length, but they
 * must keep their numbers, since references go by number. The searches lean on the exact layout of
 * the writer's output, and where a needed part is not found, unexpected throws ReportError.
 */
#include "embedded_pdf_finish.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "report/page_flow_document.h"

namespace survey {

namespace {

/// One indirect object of the file: its number and its bytes from "N 0 obj" to "endobj" inclusive.
struct PdfObject {
    int number;
    QByteArray bytes;
};

struct PdfFile {
    QByteArray head; // "%PDF-1.4" and its binary comment
    std::vector<PdfObject> objects;
    QByteArray trailer; // the trailer dictionary's entries
};

[[noreturn]] void unexpected(const char* what) {
    throw ReportError(std::string("the PDF writer's file is not laid out as expected: ") + what);
}

// Collects the objects from the top of the file down to the last cross-reference table. Latin-1
// gives one character per byte, so a position matched in `latin` is also a byte position in `pdf`.
// The pattern takes an object number only at the start of a line or of the file.
PdfFile parsed(const QByteArray& pdf) {
    static const QRegularExpression start(QStringLiteral("(?<![^\\n])(\\d+) 0 obj\\n"));
    PdfFile file;
    const QString latin = QString::fromLatin1(pdf);
    qsizetype at = 0;
    bool first = true;
    const qsizetype xref = pdf.lastIndexOf("\nxref\n");
    if (xref < 0)
        unexpected("no cross-reference table");
    for (auto match = start.match(latin, 0); match.hasMatch() && match.capturedStart() < xref;
         match = start.match(latin, at)) {
        const qsizetype begin = match.capturedStart();
        if (first) {
            file.head = pdf.left(begin);
            first = false;
        }
        // A stream's bytes may hold anything, so its object ends only after "endstream".
        qsizetype end = pdf.indexOf("endobj\n", match.capturedEnd());
        // When a stream opens before the first "endobj", that "endobj" may be stream data, so the
        // end is sought again. Adding 10 steps over "endstream" and its newline. In both cases
        // `end` then stands at "endobj", and the 7 added below covers that word and its newline.
        const qsizetype stream = pdf.indexOf(">>\nstream\n", match.capturedEnd());
        if (stream >= 0 && stream < end) {
            end = pdf.indexOf("endstream\nendobj\n", stream);
            end = end < 0 ? end : end + 10;
        }
        if (end < 0)
            unexpected("an object without its end");
        file.objects.push_back({match.captured(1).toInt(), pdf.mid(begin, end + 7 - begin)});
        at = end + 7;
    }
    const qsizetype open = pdf.indexOf("trailer\n<<", xref);
    // The first >> after the opening ends the trailer, so its entries must hold no nested
    // dictionary. The 10 below skips "trailer", its newline and <<, which serialised writes back.
    const qsizetype close = pdf.indexOf(">>", open);
    if (open < 0 || close < 0)
        unexpected("no trailer");
    file.trailer = pdf.mid(open + 10, close - open - 10);
    return file;
}

// Offsets are measured while the objects are appended, which is why the edits made before this
// need not keep track of positions.
QByteArray serialised(const PdfFile& file) {
    QByteArray out = file.head;
    std::map<int, qsizetype> offsets;
    for (const PdfObject& object : file.objects) {
        offsets[object.number] = out.size();
        out += object.bytes;
    }
    // The size counts entry 0 as well: with 12 as the highest object number it is 13.
    const int size = offsets.empty() ? 1 : offsets.rbegin()->first + 1;
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(size) + "\n0000000000 65535 f \n";
    char entry[32];
    // Each table line must be exactly 20 bytes, as readers find entries by multiplying. A number
    // that has no object gets a free entry, and an object at byte 17 gets "0000000017 00000 n".
    for (int number = 1; number < size; ++number) {
        const auto found = offsets.find(number);
        if (found == offsets.end())
            std::snprintf(entry, sizeof entry, "0000000000 65535 f \n");
        else
            std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", static_cast<long long>(found->second));
        out += entry;
    }
    out += "trailer\n<<" + file.trailer + ">>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

// The reference stays valid as long as file.objects is not resized. The editing steps change the
// bytes of objects but add or remove none.
PdfObject& object(PdfFile& file, int number) {
    for (PdfObject& object : file.objects)
        if (object.number == number)
            return object;
    unexpected("a missing object");
}

/// A PDF text string of any characters: UTF-16BE with its byte order mark, in hex.
QByteArray textString(const std::string& utf8) {
    const QString text = QString::fromStdString(utf8);
    QByteArray bytes("\xFE\xFF", 2);
    // "A" gives <FEFF0041>. A character beyond 16 bits is two units, a surrogate pair, and so
    // takes eight hex digits.
    for (const QChar unit : text) {
        bytes += static_cast<char>(unit.unicode() >> 8);
        bytes += static_cast<char>(unit.unicode() & 0xFF);
    }
    return "<" + bytes.toHex().toUpper() + ">";
}

// Digits, spaces and punctuation are neither right-to-left nor left-to-right here, so displayOrder
// takes them into a run only when another right-to-left letter follows.
bool isRightToLeft(char32_t code) {
    const QChar::Direction direction = QChar::direction(code);
    return direction == QChar::DirR || direction == QChar::DirAL;
}

bool isLeftToRight(char32_t code) {
    return QChar::direction(code) == QChar::DirL;
}

/// The text with each right-to-left run (from a right-to-left letter to the last one before a
/// left-to-right letter) in the order its glyphs stand on the line, digits kept in their own order. The
/// readers take a span's characters to stand in a row across the span, as its glyphs do, and put each
/// right-to-left run back into reading order themselves; given the reading order, they would turn it.
std::u32string displayOrder(const std::u32string& text) {
    std::u32string out = text;
    // With capitals as right-to-left letters, "x AB 12 CD y" has the run "AB 12 CD". Reversed it
    // is "DC 21 BA", and with the digits turned back the result is "x DC 12 BA y".
    std::size_t at = 0;
    while (at < text.size()) {
        if (!isRightToLeft(text[at])) {
            ++at;
            continue;
        }
        // The letter at `at` is itself right-to-left, so `end` is at least at + 1 and the outer
        // loop moves on. What follows the last such letter stays outside the run: "AB 12" becomes
        // "BA 12".
        std::size_t end = at;
        for (std::size_t i = at; i < text.size() && !isLeftToRight(text[i]); ++i)
            if (isRightToLeft(text[i]))
                end = i + 1;
        std::u32string run = text.substr(at, end - at);
        std::reverse(run.begin(), run.end());
        // Numbers read left to right inside right-to-left text.
        for (std::size_t i = 0; i < run.size();) {
            std::size_t j = i;
            while (j < run.size() && QChar::isDigit(run[j]))
                ++j;
            std::reverse(run.begin() + static_cast<std::ptrdiff_t>(i),
                         run.begin() + static_cast<std::ptrdiff_t>(j));
            // Without a digit at i, j equals i and one character is stepped over; otherwise the
            // scan goes on after the digits.
            i = j == i ? i + 1 : j;
        }
        out.replace(at, end - at, run);
        at = end;
    }
    return out;
}

/// The text a span hands to readers (displayOrder), as a PDF text string.
QByteArray actualText(const std::string& utf8) {
    // The reordering works on UTF-32 because reversing UTF-16 units would tear surrogate pairs
    // apart.
    const std::u32string codes = displayOrder(QString::fromStdString(utf8).toStdU32String());
    return textString(QString::fromStdU32String(codes).toStdString());
}

/// The page content streams in page order: the catalogue's page tree lists the pages, each names its
/// content stream.
std::vector<int> contentStreams(const PdfFile& file) {
    static const QRegularExpression kids(QStringLiteral("/Type /Pages\\n/Kids \\n?\\[\\n?([\\d 0R\\n]*)\\]"));
    static const QRegularExpression contents(QStringLiteral("/Contents (\\d+) 0 R"));
    std::vector<int> pages;
    for (const PdfObject& object : file.objects) {
        const auto match = kids.match(QString::fromLatin1(object.bytes));
        if (!match.hasMatch())
            continue;
        static const QRegularExpression reference(QStringLiteral("(\\d+) 0 R"));
        for (auto it = reference.globalMatch(match.captured(1)); it.hasNext();)
            pages.push_back(it.next().captured(1).toInt());
    }
    if (pages.empty())
        unexpected("no page tree");
    std::vector<int> streams;
    // The order found here matters: finishEmbeddedFontFile pairs these streams with the page texts
    // by index.
    for (const int number : pages) {
        // The const_cast is there because object() takes a mutable file; its result is only read
        // here.
        const auto match =
            contents.match(QString::fromLatin1(object(const_cast<PdfFile&>(file), number).bytes));
        if (!match.hasMatch())
            unexpected("a page without contents");
        streams.push_back(match.captured(1).toInt());
    }
    return streams;
}

/// Each text block in a marker colour is drawn in black and its glyphs become a span inside the block's
/// BT ... ET (readers take a span's position from the text state at its end): the first block of a text
/// carries the text as its ActualText, each further block of the same text an empty one.
QByteArray withTextSpans(const QByteArray& content, const std::vector<std::string>& texts) {
    // Groups 1 to 3 are the red, green and blue of the fill colour, from 0 to 1, and group 4 holds
    // the operators between BT and ET.
    static const QRegularExpression block(QStringLiteral(
        "q\\n/CSp cs ([0-9.]+) ([0-9.]+) ([0-9.]+) scn\\n/GSa gs\\nBT\\n([^\\x00]*?\\n)ET\\nQ\\n"));
    const QString latin = QString::fromLatin1(content);
    QByteArray out;
    // How far the content has been carried over to `out`. What lies between rewritten blocks is
    // copied unchanged from here.
    qsizetype copied = 0;
    long previous = 0; // the marker of the block before
    for (auto it = block.globalMatch(latin); it.hasNext();) {
        const auto match = it.next();
        // Reverses textMarker. Marker 300 was drawn as green 1 and blue 44; the file holds them
        // divided by 255, rounding recovers them, and 1 * 256 + 44 is 300 again, which is
        // texts[299].
        const long marker = std::lround(match.captured(2).toDouble() * 255) * 256 +
                            std::lround(match.captured(3).toDouble() * 255);
        // Plain black gives marker 0 and is skipped, as is any colour with red in it. `copied` is
        // left where it was, so the next copy takes the block over as it stands.
        if (match.captured(1).toDouble() != 0 || marker == 0)
            continue; // not one of ours
        if (static_cast<std::size_t>(marker) > texts.size())
            unexpected("a text marker with no text");
        // Blocks of one text follow each other with the same marker. Repeating the text in each
        // would make it copy out more than once.
        const QByteArray said =
            marker == previous ? QByteArray("()") : actualText(texts[static_cast<std::size_t>(marker - 1)]);
        out += content.mid(copied, match.capturedStart() - copied);
        out += "q\n/CSp cs 0 0 0 scn\n/GSa gs\nBT\n/Span <</ActualText " + said + ">> BDC\n";
        out += content.mid(match.capturedStart(4), match.capturedLength(4));
        out += "EMC\nET\nQ\n";
        copied = match.capturedEnd();
        previous = marker;
    }
    out += content.mid(copied);
    return out;
}

// Inflates one page's content, adds the spans, and puts the result back compressed. The stream's
// length is stored in an object of its own, so two objects change together.
void replaceContent(PdfFile& file, int number, const std::vector<std::string>& texts) {
    static const QRegularExpression length(QStringLiteral("/Length (\\d+) 0 R"));
    PdfObject& stream = object(file, number);
    const qsizetype begin = stream.bytes.indexOf(">>\nstream\n");
    const qsizetype end = stream.bytes.lastIndexOf("\nendstream");
    const auto lengthMatch = length.match(QString::fromLatin1(stream.bytes.left(begin)));
    if (begin < 0 || end < 0 || !lengthMatch.hasMatch() || !stream.bytes.left(begin).contains("/FlateDecode"))
        unexpected("a page content stream");
    // The 10 skips ">>", "stream" and their newlines, so the slice is the bare zlib data up to the
    // newline before "endstream".
    const QByteArray compressed = stream.bytes.mid(begin + 10, end - begin - 10);
    QByteArray sized(4, '\0');
    // qUncompress needs a size in front, but the real one is not known here, so 16 times the
    // compressed size serves as a guess. For 1000 bytes that is 16000, written as 00 00 3E 80.
    const qsizetype hint = compressed.size() * 16;
    for (int i = 0; i < 4; ++i)
        sized[i] = static_cast<char>((hint >> (24 - 8 * i)) & 0xFF);
    const QByteArray content = qUncompress(sized + compressed);
    if (content.isEmpty() && !compressed.isEmpty())
        unexpected("a page content stream that does not inflate");
    // qCompress puts its own four size bytes first. They are dropped because /FlateDecode expects
    // the zlib data alone.
    const QByteArray recompressed = qCompress(withTextSpans(content, texts)).mid(4);
    stream.bytes = stream.bytes.left(begin + 10) + recompressed + stream.bytes.mid(end);
    // Readers take this number as the count of stream bytes, so it must be that of the
    // recompressed data.
    PdfObject& lengthObject = object(file, lengthMatch.captured(1).toInt());
    lengthObject.bytes = QByteArray::number(lengthObject.number) + " 0 obj\n" +
                         QByteArray::number(recompressed.size()) + "\nendobj\n";
}

/// Six capital letters from the font's name, as a subset's tag.
QByteArray subsetTag(const QByteArray& name) {
    // The tag depends on the name alone, so the same font gets the same tag wherever it is named.
    // A digest byte of 27 gives 27 % 26 = 1, the letter B.
    const QByteArray digest = QCryptographicHash::hash(name, QCryptographicHash::Sha1);
    QByteArray tag;
    for (int i = 0; i < 6; ++i)
        tag += static_cast<char>('A' + static_cast<unsigned char>(digest[i]) % 26);
    return tag;
}

// Puts the tag and a plus sign before each font name, the form PDF uses for embedded subsets.
// /BaseFont and /FontName stand in different objects but must agree, which they do because
// subsetTag maps equal names to equal tags.
void tagSubsets(PdfFile& file) {
    static const QRegularExpression names(QStringLiteral("/(BaseFont|FontName) /([A-Za-z0-9_.-]+)"));
    for (PdfObject& object : file.objects) {
        if (!object.bytes.contains("/BaseFont") && !object.bytes.contains("/FontName"))
            continue;
        QString latin = QString::fromLatin1(object.bytes);
        QString tagged;
        qsizetype copied = 0;
        for (auto it = names.globalMatch(latin); it.hasNext();) {
            const auto match = it.next();
            const QByteArray name = match.captured(2).toLatin1();
            tagged += latin.mid(copied, match.capturedStart(2) - copied);
            tagged += QString::fromLatin1(subsetTag(name) + "+" + name);
            copied = match.capturedEnd(2);
        }
        tagged += latin.mid(copied);
        object.bytes = tagged.toLatin1();
    }
}

// Adds what the writer was not told: author, subject and dates go to the document information, the
// opening view to the catalogue. Empty details are left out.
void addDetails(PdfFile& file, const FinishedFileDetails& details) {
    static const QRegularExpression info(QStringLiteral("/Info (\\d+) 0 R"));
    static const QRegularExpression root(QStringLiteral("/Root (\\d+) 0 R"));
    const auto infoMatch = info.match(QString::fromLatin1(file.trailer));
    const auto rootMatch = root.match(QString::fromLatin1(file.trailer));
    if (!infoMatch.hasMatch() || !rootMatch.hasMatch())
        unexpected("a trailer without its document information or catalogue");

    PdfObject& infoObject = object(file, infoMatch.captured(1).toInt());
    const qsizetype open = infoObject.bytes.indexOf("<<\n");
    static const QRegularExpression created(QStringLiteral("/CreationDate (\\([^)]*\\))"));
    const auto date = created.match(QString::fromLatin1(infoObject.bytes));
    QByteArray added;
    if (!details.author.empty())
        added += "/Author " + textString(details.author) + "\n";
    if (!details.subject.empty())
        added += "/Subject " + textString(details.subject) + "\n";
    // A given date replaces the writer's creation date and also becomes the modification date.
    // Without one, the writer's own date serves for both.
    if (!details.date.empty() && date.hasMatch()) {
        const QByteArray dated = "(" + QByteArray::fromStdString(details.date) + ")";
        infoObject.bytes.replace(date.capturedStart(1), date.capturedLength(1), dated);
        added += "/ModDate " + dated + "\n";
    } else if (date.hasMatch()) {
        added += "/ModDate " + date.captured(1).toLatin1() + "\n";
    }
    if (open < 0)
        unexpected("document information that is no dictionary");
    // The opening << stands before the creation date, so the position found earlier still holds
    // after the date was replaced. The 3 steps over << and its newline.
    infoObject.bytes.insert(open + 3, added);

    const std::vector<int> streams = contentStreams(file);
    // Captures just the first entry of the page list, which is the page the file opens on.
    static const QRegularExpression kids(QStringLiteral("/Kids \\n?\\[\\n?(\\d+) 0 R"));
    int firstPage = 0;
    for (const PdfObject& object : file.objects)
        if (const auto match = kids.match(QString::fromLatin1(object.bytes)); match.hasMatch())
            firstPage = match.captured(1).toInt();
    PdfObject& catalogue = object(file, rootMatch.captured(1).toInt());
    const qsizetype catalogueOpen = catalogue.bytes.indexOf("<<\n");
    if (catalogueOpen < 0 || firstPage == 0 || streams.empty())
        unexpected("a catalogue that is no dictionary");
    // /FitH fits the page's width to the window with height 842 at its top edge. An A4 page is 297
    // / 25.4 * 72, or about 842 points high, so the view starts at the top of the page.
    catalogue.bytes.insert(catalogueOpen + 3, "/PageLayout /OneColumn\n/OpenAction [" +
                                                  QByteArray::number(firstPage) + " 0 R /FitH 842]\n");
}

/// Two copies of a digest of the file, as the trailer's /ID.
void addId(PdfFile& file) {
    // The digest covers the file as it stands before the /ID is added, so this must follow all
    // other edits. Equal content gives an equal ID.
    const QByteArray digest =
        QCryptographicHash::hash(serialised(file), QCryptographicHash::Md5).toHex().toUpper();
    file.trailer += "/ID [<" + digest + "> <" + digest + ">]\n";
}

} // namespace

// Splits index + 1 into two bytes, green the high one and blue the low one. The + 1 keeps the
// first text apart from plain black, which marks nothing. The highest marker, 65535, is (0, 255,
// 255), so a page can hold 65535 texts.
MarkerColour textMarker(std::size_t index) {
    const std::size_t marker = index + 1;
    if (marker > 0xFFFF)
        throw ReportError("a page holds too many texts");
    return {0, static_cast<int>(marker >> 8), static_cast<int>(marker & 0xFF)};
}

std::string finishEmbeddedFontFile(const std::string& pdf,
                                   const std::vector<std::vector<std::string>>& pageTexts,
                                   const FinishedFileDetails& details) {
    PdfFile file = parsed(QByteArray::fromStdString(pdf));
    const std::vector<int> streams = contentStreams(file);
    if (streams.size() != pageTexts.size())
        unexpected("a page count that differs from the document's");
    // Markers count from 1 again on each page, so a stream must be read with its own page's texts.
    // The count check above keeps this index within both lists.
    for (std::size_t page = 0; page < streams.size(); ++page)
        replaceContent(file, streams[page], pageTexts[page]);
    tagSubsets(file);
    addDetails(file, details);
    addId(file);
    const QByteArray finished = serialised(file);
    return {finished.constData(), static_cast<std::size_t>(finished.size())};
}

} // namespace survey
