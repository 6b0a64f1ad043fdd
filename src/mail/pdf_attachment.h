#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace survey {

/// The bytes of the PDF file `file`, to be attached to a mail. The file itself is read, never a link's
/// target (a link could hand over any file the user may read), and it must be a regular file of at most
/// `limit` bytes that starts as a PDF does ("%PDF-"). Throws MailError, naming the file and the cause and
/// saying that nothing was sent, for a missing file, a link, a folder or anything that is not a regular
/// file, a file over the limit (naming mail/max_attachment_mb) and one that is not a PDF.
std::string readPdfAttachment(const std::filesystem::path& file, std::uintmax_t limit);

} // namespace survey
