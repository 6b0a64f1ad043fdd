#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace survey {

/// The path named by UTF-8 text. On Windows a std::string is otherwise read in the C library's code page,
/// which turns every non-ASCII character into something else.
inline std::filesystem::path pathFromUtf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

/// The path as UTF-8 text, for messages and for libraries that take UTF-8 names.
inline std::string utf8FromPath(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace survey
