#pragma once

#include <string>
#include <string_view>

namespace survey {

/// Whether `bytes` are strict UTF-8: no malformed or overlong sequence, no surrogate, nothing above U+10FFFF.
bool isValidUtf8(std::string_view bytes);

/// The characters of UTF-8 text. Each malformed sequence becomes U+FFFD; a byte order mark at the start is
/// kept as the character U+FEFF.
std::u32string codePointsFromUtf8(std::string_view text);

/// Whether the character is one of Latin-1, which the report's core fonts print one byte per character.
constexpr bool isLatin1(char32_t code) {
    return code <= 0xFF;
}

} // namespace survey
