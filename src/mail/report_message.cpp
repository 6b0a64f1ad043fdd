/*
 * Builds a report mail as one string in memory, without sending it. reportMessage draws a random
 * boundary, writes the headers, then adds the fixed text and the attachment as two parts between
 * delimiters made from that boundary. The helpers above it each yield one fragment, such as the
 * Base64 lines or a file name fit for a header. Nothing is kept between calls, so each mail draws
 * its own boundary and Message-ID.
 */
#include "report_message.h"

#include <QByteArray>
#include <QDateTime>

#include <algorithm>
#include <array>
#include <cstdio>
#include <random>
#include <string_view>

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

// A plain name keeps the "filename= name" form; any other (blanks, specials, characters outside ASCII, line
// breaks) is percent-encoded as RFC 2231 asks, so it can neither break the header nor need 8-bit transport.
std::string disposition(const std::string& fileName) {
    // all_of is true for an empty name, so emptiness is tested first.
    if (!fileName.empty() &&
        std::all_of(fileName.begin(), fileName.end(), [](unsigned char c) { return isTokenCharacter(c); }))
        return "attachment; filename= " + fileName;
    static constexpr std::string_view hex = "0123456789ABCDEF";
    std::string encoded = "attachment; filename*=UTF-8''";
    for (const unsigned char c : fileName) {
        // These three are token characters but have a meaning of their own in the extended form,
        // so they are escaped too: "50% a.pdf" becomes "50%25%20a.pdf".
        if (isTokenCharacter(c) && c != '%' && c != '*' && c != '\'')
            encoded.push_back(static_cast<char>(c));
        else
            encoded += std::string{'%', hex[c >> 4], hex[c & 15]};
    }
    return encoded;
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
    // Quoted because the boundary contains '=', which a bare parameter value may not.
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
    // The CR LF before a delimiter belongs to the delimiter, not to the part above it.
    message += "\r\n--" + boundary + "\r\n";
    message += "Content-Type: application/octet-stream\r\n";
    message += "MIME-Version: 1.0\r\n";
    message += "Content-Transfer-Encoding: base64\r\n";
    message += "Content-Disposition: " + disposition(fileName) + "\r\n";
    message += "\r\n";
    message += base64Lines(attachment);
    message += "\r\n--" + boundary + "--\r\n";
    return message;
}

} // namespace survey
