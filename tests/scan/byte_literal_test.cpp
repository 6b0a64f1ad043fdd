/*
 * Pins how byteLiteral writes bytes as a Python-style literal: printable ASCII stays, other bytes
 * are escaped, and double quotes enclose text that has a single quote but no double one.
 */
#include <gtest/gtest.h>

#include <string>

#include "scan/byte_literal.h"

namespace survey {
namespace {

TEST(ByteLiteral, QuotesAndEscapes) {
    using namespace std::string_literals;
    struct Case {
        std::string bytes;
        std::string literal;
    };
    // The s suffix keeps the bytes from a leading NUL on, which a plain literal would lose.
    const Case cases[] = {
        {"", "b''"},
        {"OK", "b'OK'"},
        {"it's", "b\"it's\""},
        {"say \"hi\"", "b'say \"hi\"'"},
        {"it's \"both\"", "b'it\\'s \"both\"'"},
        {"a\tb\nc\rd", "b'a\\tb\\nc\\rd'"},
        {"\x7f\xff", "b'\\x7f\\xff'"},
        {"back\\slash", "b'back\\\\slash'"},
        {"\"only double\"\\", "b'\"only double\"\\\\'"},
        {"\0\x01\x1f "s, "b'\\x00\\x01\\x1f '"},
        {"~\x80\xc3\xa9", "b'~\\x80\\xc3\\xa9'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.literal);
        EXPECT_EQ(byteLiteral(c.bytes), c.literal);
    }
}

} // namespace
} // namespace survey
