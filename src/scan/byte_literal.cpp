/*
 * Turns raw bytes into a printable, quoted literal. The quote is chosen from the whole input
 * first, because the escaping of each byte depends on it.
 */
#include "byte_literal.h"

namespace survey {

namespace {

// Bytes holding both kinds of quote get the single quote, whose occurrences are then escaped.
char chooseQuote(std::string_view bytes) {
    const bool single = bytes.find('\'') != std::string_view::npos;
    const bool dbl = bytes.find('"') != std::string_view::npos;
    return single && !dbl ? '"' : '\'';
}

void appendByte(std::string& out, unsigned char byte, char quote) {
    static constexpr char hexDigits[] = "0123456789abcdef";
    switch (byte) {
    case '\t':
        out += "\\t";
        return;
    case '\n':
        out += "\\n";
        return;
    case '\r':
        out += "\\r";
        return;
    case '\\':
        out += "\\\\";
        return;
    default:
        break;
    }
    if (byte == static_cast<unsigned char>(quote)) {
        out += '\\';
        out += quote;
    } else if (byte < 0x20 || byte >= 0x7f) {
        out += "\\x";
        // The high half of the byte comes first: 0xe9 is written as \xe9, and 0x05 keeps its
        // leading zero as \x05.
        out += hexDigits[byte >> 4];
        out += hexDigits[byte & 0x0f];
    } else {
        out += static_cast<char>(byte);
    }
}

} // namespace

std::string byteLiteral(std::string_view bytes) {
    const char quote = chooseQuote(bytes);
    std::string out = "b";
    out += quote;
    for (const char byte : bytes)
        appendByte(out, static_cast<unsigned char>(byte), quote);
    out += quote;
    return out;
}

} // namespace survey
