// The text goes to memory through open_memstream.
#include "text_capture.h"

#include <cstdlib>

namespace survey {

TextCapture::TextCapture() : stream_(::open_memstream(&buffer_, &size_)) {}

TextCapture::~TextCapture() {
    if (stream_)
        std::fclose(stream_);
    std::free(buffer_);
}

std::string TextCapture::text() {
    if (!stream_ || std::fflush(stream_) != 0 || !buffer_)
        return {};
    return std::string(buffer_, size_);
}

} // namespace survey
