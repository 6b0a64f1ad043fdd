#include "report_message.h"

#include <QByteArray>
#include <QDateTime>

#include <algorithm>
#include <array>
#include <cstdio>
#include <random>
#include <string_view>
#include <vector>

#include "core/text_encoding.h"

namespace survey {

namespace {

constexpr const char* kSubject = "Survey Report Attached";
constexpr const char* kText = "Survet Report attached for your Reference";
constexpr std::size_t kBase64LineLength = 76;

// Each digit takes one draw from the random source. 16 divides the number of values a draw can
// have, so the remainder favours no digit.
std::string randomHex(std::size_t digits) {
    static constexpr std::array<char, 16> hex{'0', '1', '2', '3', '4', '5', '6', '7',
                                              '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
    std::random_device source;
    std::string text;
    for (std::size_t i = 0; i < digits; ++i)
        text.push_back(hex[source() % hex.size()]);
    return text;
}

// "=_" cannot occur in Base64 text nor in the fixed text part, so no content line can look like a
// delimiter.
std::string newBoundary() {
    return "=_" + randomHex(32);
}

// The last line gets no CR LF, because the delimiter that follows brings its own. 100 bytes give
// 136 characters, so one line of 76 and one of 60; no bytes give an empty string.
std::string base64Lines(const std::string& bytes) {
    const QByteArray encoded =
        QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())).toBase64();
    std::string lines;
    lines.reserve(static_cast<std::size_t>(encoded.size()) * 78 / 76 + 2);
    for (qsizetype at = 0; at < encoded.size(); at += static_cast<qsizetype>(kBase64LineLength)) {
        if (at > 0)
            lines += "\r\n";
        lines.append(encoded.constData() + at,
                     static_cast<std::size_t>(std::min<qsizetype>(kBase64LineLength, encoded.size() - at)));
    }
    return lines;
}

bool isTokenCharacter(unsigned char c) {
    static constexpr std::string_view specials = "()<>@,;:\\\"/[]?=";
    return c > 32 && c < 127 && specials.find(static_cast<char>(c)) == std::string_view::npos;
}

bool isToken(const std::string& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return isTokenCharacter(c); });
}

/// The base letter of each accented Latin-1 letter from U+00C0 on; '_' where there is none (× and ÷).
constexpr std::array<const char*, 64> latin1Letters{
    "A", "A", "A", "A", "A", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I",  "I",
    "D", "N", "O", "O", "O", "O", "O",  "_", "O", "U", "U", "U", "U", "Y", "TH", "ss",
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i",  "i",
    "d", "n", "o", "o", "o", "o", "o",  "_", "o", "u", "u", "u", "u", "y", "th", "y"};

// What a reader that knows no RFC 2231 shows: printable ASCII kept, accented Latin-1 letters without
// their accents, every other character '_'.
std::string asciiForm(const std::string& fileName) {
    std::string ascii;
    for (const char32_t code : codePointsFromUtf8(fileName)) {
        if (code >= 0x20 && code < 0x7F)
            ascii.push_back(static_cast<char>(code));
        else if (code >= 0xC0 && code <= 0xFF)
            ascii += latin1Letters[code - 0xC0];
        else
            ascii.push_back('_');
    }
    return ascii;
}

// A parameter value as RFC 2045 writes it: a token as it is, anything else as a quoted string.
std::string parameterValue(const std::string& value) {
    if (isToken(value))
        return value;
    std::string quoted = "\"";
    for (const char c : value) {
        if (c == '"' || c == '\\')
            quoted.push_back('\\');
        quoted.push_back(c);
    }
    return quoted + "\"";
}

// The name as RFC 2231 writes it, in UTF-8 with percent escapes, cut into numbered sections on lines of
// their own when it is long, so no header line grows past what every reader takes.
std::string extendedFileName(const std::string& fileName) {
    static constexpr std::string_view hex = "0123456789ABCDEF";
    static constexpr std::size_t sectionLength = 60;
    std::vector<std::string> sections{""};
    for (const unsigned char c : fileName) {
        std::string escaped;
        if (isTokenCharacter(c) && c != '%' && c != '*' && c != '\'')
            escaped.push_back(static_cast<char>(c));
        else
            escaped = std::string{'%', hex[c >> 4], hex[c & 15]};
        if (sections.back().size() + escaped.size() > sectionLength)
            sections.emplace_back();
        sections.back() += escaped;
    }
    if (sections.size() == 1)
        return "filename*=UTF-8''" + sections.front();
    std::string text;
    for (std::size_t i = 0; i < sections.size(); ++i)
        text += (i == 0 ? "" : ";\r\n ") + ("filename*" + std::to_string(i) + "*=") +
                (i == 0 ? "UTF-8''" : "") + sections[i];
    return text;
}

// A plain name keeps the "filename= name" form, and other ASCII names are quoted. Any other name is
// percent-encoded as RFC 2231 asks, so it can neither break the header nor need 8-bit transport, and then
// given in a quoted ASCII form for readers that know no RFC 2231. The encoded name comes first: readers
// that take the first of two filename parameters (Python's email parser) or join them (ripmime) then keep
// the real name, and readers that know no RFC 2231 take the plain one wherever it stands.
std::string disposition(const std::string& fileName) {
    if (isToken(fileName))
        return "attachment; filename= " + fileName;
    const std::string ascii = asciiForm(fileName);
    if (ascii == fileName)
        return "attachment; filename=" + parameterValue(ascii);
    return "attachment;\r\n " + extendedFileName(fileName) + ";\r\n filename=" + parameterValue(ascii);
}

// RFC 5322 date-time with this computer's offset from UTC; names in English whatever the locale.
std::string dateHeader(const QDateTime& now) {
    static constexpr std::array<const char*, 7> days{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static constexpr std::array<const char*, 12> months{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate date = now.date();
    const QTime time = now.time();
    // offsetFromUtc counts seconds. -12600 gives -210 minutes, printed as "-0330": the sign is
    // written apart, since dividing the negative number would put further signs among the digits.
    const int offsetMinutes = now.offsetFromUtc() / 60;
    const int absolute = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d %c%02d%02d", days[date.dayOfWeek() - 1],
                  date.day(), months[date.month() - 1], date.year(), time.hour(), time.minute(),
                  time.second(), offsetMinutes < 0 ? '-' : '+', absolute / 60, absolute % 60);
    return text;
}

// A random left part, and the sender's domain (a name or an address literal) as the right part.
std::string messageId(const std::string& sender) {
    // The last '@' counts, as a quoted left part may hold one itself.
    return "<" + randomHex(32) + "@" + sender.substr(sender.rfind('@') + 1) + ">";
}

} // namespace

std::string reportMessage(const std::string& sender, const std::string& recipient,
                          const std::string& attachment, const std::string& fileName) {
    const std::string boundary = newBoundary();
    std::string message;
    message += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n";
    message += "MIME-Version: 1.0\r\n";
    message += "From: " + sender + "\r\n";
    message += "To: " + recipient + "\r\n";
    message += std::string("Subject: ") + kSubject + "\r\n";
    message += "Date: " + dateHeader(QDateTime::currentDateTime()) + "\r\n";
    message += "Message-ID: " + messageId(sender) + "\r\n";
    message += "\r\n";
    message += "--" + boundary + "\r\n";
    message += "Content-Type: text/plain; charset=\"us-ascii\"\r\n";
    message += "MIME-Version: 1.0\r\n";
    message += "Content-Transfer-Encoding: 7bit\r\n";
    message += "\r\n";
    message += kText;
    message += "\r\n--" + boundary + "\r\n";
    message += "Content-Type: application/octet-stream; name=" + parameterValue(asciiForm(fileName)) + "\r\n";
    message += "MIME-Version: 1.0\r\n";
    message += "Content-Transfer-Encoding: base64\r\n";
    message += "Content-Disposition: " + disposition(fileName) + "\r\n";
    message += "\r\n";
    message += base64Lines(attachment);
    message += "\r\n--" + boundary + "--\r\n";
    return message;
}

} // namespace survey
