// Windows has no memory stream: the text goes to a file in the temporary folder that is deleted when the
// stream closes.
#include "text_capture.h"

#include <windows.h>

#include <cstdio>

namespace survey {

TextCapture::TextCapture() {
    wchar_t folder[MAX_PATH + 1];
    wchar_t file[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH || ::GetTempFileNameW(folder, L"sfm", 0, file) == 0)
        return;
    stream_ = ::_wfopen(file, L"w+bD"); // D: deleted on close
    if (!stream_)
        ::DeleteFileW(file);
}

TextCapture::~TextCapture() {
    if (stream_)
        std::fclose(stream_);
}

std::string TextCapture::text() {
    if (!stream_ || std::fflush(stream_) != 0)
        return {};
    std::string text;
    std::rewind(stream_);
    char chunk[4096];
    while (const std::size_t count = std::fread(chunk, 1, sizeof chunk, stream_))
        text.append(chunk, count);
    std::fseek(stream_, 0, SEEK_END);
    return text;
}

} // namespace survey
