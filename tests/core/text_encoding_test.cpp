/*
 * Checks that UTF-8 validation is strict and that decoding keeps a byte order mark as a character.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/text_encoding.h"

namespace survey {
namespace {

TEST(TextEncoding, StrictUtf8) {
    struct Case {
        std::string bytes;
        bool valid;
    };
    // The last entry passes its length, 3, because a plain literal would end at the NUL and test
    // only "a".
    const Case cases[] = {
        {"", true},
        {"Müller Ærø", true},
        {"\xEF\xBB\xBFsite", true},
        {"\xF0\x9F\x8C\x8D", true},
        {"M\xFCller", false},        // Latin-1 bytes
        {"\xC0\xAF", false},         // overlong '/'
        {"\xED\xA0\x80", false},     // a surrogate
        {"\xF4\x90\x80\x80", false}, // above U+10FFFF
        {"\xE2\x82", false},         // cut short
        {std::string("a\0b", 3), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(isValidUtf8(c.bytes), c.valid);
    }
}

TEST(TextEncoding, CharactersKeepTheByteOrderMark) {
    EXPECT_EQ(codePointsFromUtf8("\xEF\xBB\xBF\xC3\xA9"), std::u32string(U"\uFEFF\u00E9"));
    // A byte that can't occur in UTF-8 becomes U+FFFD, and the text before it is kept.
    EXPECT_EQ(codePointsFromUtf8("a\xFF"), std::u32string(U"a\uFFFD"));
    EXPECT_TRUE(isLatin1(U'\u00FF'));
    EXPECT_FALSE(isLatin1(U'\u0100'));
}

} // namespace
} // namespace survey
