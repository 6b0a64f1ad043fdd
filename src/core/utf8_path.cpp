/*
 * Gives a file name as valid UTF-8, unchanged when its bytes already are.
 */
#include "utf8_path.h"

#include "core/text_encoding.h"

namespace survey {

std::string fileNameText(const std::filesystem::path& path) {
    const std::string bytes = utf8FromPath(path.filename());
    if (isValidUtf8(bytes))
        return bytes;
    std::string text;
    for (const unsigned char byte : bytes) {
        if (byte < 0x80) {
            text.push_back(static_cast<char>(byte));
        } else {
            // Two bytes cover 0x80 to 0xFF: 0xE9 becomes 0xC3 0xA9.
            text.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            text.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return text;
}

} // namespace survey
