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

/// The file name's text as UTF-8 when its bytes may be anything: a name that is not UTF-8 (a POSIX name is
/// bytes, and older systems wrote them in Latin-1) is read as Latin-1. Windows names are always UTF-8 here.
std::string fileNameText(const std::filesystem::path& path);

/// The path as UTF-8 text, for messages and for libraries that take UTF-8 names.
inline std::string utf8FromPath(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace survey
