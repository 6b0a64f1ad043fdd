#pragma once

#include <string>
#include <string_view>

namespace survey {

/// UTF-16 text for a Windows call; throws std::runtime_error for bytes that are not valid UTF-8.
std::wstring wideFromUtf8(std::string_view text);

/// UTF-8 text from a Windows call's UTF-16 text; unpaired surrogates become U+FFFD.
std::string utf8FromWide(std::wstring_view text);

/// Windows' own description of a system error code, e.g. "Access is denied. (error 5)".
std::string windowsErrorText(unsigned long code);

} // namespace survey
