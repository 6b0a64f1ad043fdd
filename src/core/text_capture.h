#pragma once

#include <cstdio>
#include <string>

namespace survey {

/// A C stream for a C library's messages, whose text is read back afterwards.
class TextCapture {
public:
    /// When no stream can be made, stream() is null and text() is empty.
    TextCapture();
    ~TextCapture();
    TextCapture(const TextCapture&) = delete;
    TextCapture& operator=(const TextCapture&) = delete;

    std::FILE* stream() const { return stream_; }
    /// Everything written to the stream so far.
    std::string text();

private:
    std::FILE* stream_ = nullptr;
    char* buffer_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace survey
