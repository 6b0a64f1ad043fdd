// The byte literal of any reply body reads back to exactly those bytes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "scan/byte_literal.h"

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    std::abort(); // upper-case or other digits are not part of the literal's form
}

// Reverses the literal independently of the encoder and aborts on any form it does not expect, so
// a wrong escape counts as a failure even if it could be read.
std::string decode(const std::string& literal) {
    // The shortest literal, that of an empty body, is b'' with three characters.
    if (literal.size() < 3 || literal[0] != 'b' || (literal[1] != '\'' && literal[1] != '"') ||
        literal.back() != literal[1])
        std::abort();
    const char quote = literal[1];
    std::string bytes;
    // The bound i + 1 < size leaves out the closing quote.
    for (std::size_t i = 2; i + 1 < literal.size(); ++i) {
        const char c = literal[i];
        // The casts matter where char is signed: byte 0xe9 would be negative there and miss the
        // upper check.
        if (c == quote || static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f)
            std::abort(); // must have been escaped
        if (c != '\\') {
            bytes += c;
            continue;
        }
        const char next = literal.at(++i);
        switch (next) {
        case 't':
            bytes += '\t';
            break;
        case 'n':
            bytes += '\n';
            break;
        case 'r':
            bytes += '\r';
            break;
        case '\\':
            bytes += '\\';
            break;
        case '\'':
        case '"':
            bytes += next;
            break;
        case 'x':
            // For \x1f this gives 1 * 16 + 15 = 31. If a digit is missing, the closing quote is
            // read in its place and hexDigit aborts.
            bytes += static_cast<char>(hexDigit(literal.at(i + 1)) * 16 + hexDigit(literal.at(i + 2)));
            i += 2;
            break;
        default:
            std::abort();
        }
    }
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (decode(survey::byteLiteral(bytes)) != bytes)
        std::abort();
    return 0;
}
