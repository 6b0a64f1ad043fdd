/*
 * Loads a report into memory for attaching, and turns each refusal into a MailError that ends by
 * saying nothing was sent. The kind of entry is checked first, then the size while reading, and
 * the PDF signature last, on the complete bytes.
 */
#include "pdf_attachment.h"

#include <stdexcept>
#include <string_view>
#include <vector>

#include "core/file_system.h"
#include "core/utf8_path.h"
#include "mail/report_mail.h"

namespace survey {

namespace {

constexpr std::string_view pdfStart = "%PDF-";

[[noreturn]] void refuse(const std::filesystem::path& file, const std::string& why) {
    throw MailError(utf8FromPath(file) + ": " + why + "; nothing was sent");
}

/// Refuses anything but a regular file before it is opened, with the cause in words.
void refuseUnlessRegularFile(const std::filesystem::path& file) {
    EntryInfo entry;
    try {
        entry = entryInfo(file);
    } catch (const std::runtime_error& error) {
        throw MailError(std::string(error.what()) + "; nothing was sent");
    }
    // Links are tested first so that the user gets advice on what to do instead of the general
    // refusal.
    if (entry.kind == EntryInfo::Kind::Link)
        refuse(file, "it is a symbolic link; only a real file is attached (copy the report there instead)");
    if (entry.kind == EntryInfo::Kind::Folder)
        refuse(file, "it is a folder");
    if (entry.kind != EntryInfo::Kind::File)
        refuse(file, "it is not a regular file");
}

} // namespace

std::string readPdfAttachment(const std::filesystem::path& file, std::uintmax_t limit) {
    refuseUnlessRegularFile(file);
    std::string bytes;
    try {
        // Opened without following a link, so a link put there since the check is refused too.
        InputFile input(file);
        std::vector<char> buffer(64 * 1024);
        while (const std::size_t count = input.read(buffer.data(), buffer.size())) {
            bytes.append(buffer.data(), count);
            // Checked after each chunk, so an endless or growing file is dropped at most 64 KiB
            // past the limit; exactly `limit` bytes still pass.
            if (bytes.size() > limit)
                refuse(file, "larger than the attachment limit of " + std::to_string(limit >> 20) +
                                 " MiB (mail/max_attachment_mb)");
        }
    } catch (const MailError&) {
        // refuse() has already added the closing words, so its error passes on unchanged.
        throw;
    } catch (const std::runtime_error& error) {
        throw MailError(std::string(error.what()) + "; nothing was sent");
    }
    // An empty file is refused here as well.
    if (!bytes.starts_with(pdfStart))
        refuse(file, "it is not a PDF file (it does not start with \"%PDF-\")");
    return bytes;
}

} // namespace survey
