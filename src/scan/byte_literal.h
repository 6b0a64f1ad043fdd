#pragma once

#include <string>
#include <string_view>

namespace survey {

/// The bytes written as a byte literal: b, a quote, the bytes, the same quote.
/// The quote is ' unless the bytes hold a ' and no ", then it is ". Backslash and the chosen quote are
/// escaped with a backslash; tab, LF and CR appear as \t, \n, \r; other bytes below 0x20 and bytes from
/// 0x7f up appear as \x with two lowercase hex digits; every other byte appears as itself.
std::string byteLiteral(std::string_view bytes);

} // namespace survey
