/*
 * Converts text between UTF-8 and UTF-16 and words Windows error codes, calling each conversion
 * twice: once for the size, once to fill the string.
 */
#include "windows_text.h"

#include <windows.h>

#include <stdexcept>

namespace survey {

std::wstring wideFromUtf8(std::string_view text) {
    // The conversion call rejects a length of zero, so empty text must return before it.
    if (text.empty())
        return {};
    // With an explicit length the view needs no terminator, and none is added to the result.
    const int length = static_cast<int>(text.size());
    const int wide = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
    if (wide <= 0)
        throw std::runtime_error("text is not valid UTF-8");
    std::wstring result(static_cast<std::size_t>(wide), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, result.data(), wide);
    return result;
}

std::string utf8FromWide(std::wstring_view text) {
    if (text.empty())
        return {};
    const int length = static_cast<int>(text.size());
    // Without flags an unpaired surrogate is replaced, not refused; a failed call yields an empty
    // string.
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, result.data(), bytes, nullptr, nullptr);
    return result;
}

std::string windowsErrorText(unsigned long code) {
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                              FORMAT_MESSAGE_IGNORE_INSERTS,
                                          nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text;
    if (length > 0 && buffer != nullptr)
        text = utf8FromWide(std::wstring_view(buffer, length));
    ::LocalFree(buffer);
    // System messages end in a line break: code 5 in English becomes "Access is denied. (error
    // 5)".
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    if (text.empty())
        text = "unknown error";
    return text + " (error " + std::to_string(code) + ")";
}

} // namespace survey
