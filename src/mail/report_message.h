#pragma once

#include <string>

namespace survey {

/// A report mail ready for the server: the envelope and the message text (CR LF line ends, not yet
/// dot-stuffed; the transfer does that).
struct ReportMail {
    std::string sender;    // MAIL FROM, and the From header
    std::string recipient; // RCPT TO, and the To header
    std::string message;
};

/// The report message: a multipart/mixed entity with Content-Type, MIME-Version, From, To, Subject ("Survey
/// Report Attached"), Date (now, with this computer's offset from UTC) and Message-ID (a random part at the
/// sender's domain) in that order, a text part ("Survet Report attached for your Reference") and
/// `attachment` as an application/octet-stream part in Base64 lines of 76 characters, named `fileName`
/// (UTF-8): name= on its Content-Type and filename= on its Content-Disposition carry the name, or where it is
/// not ASCII its ASCII form (accents dropped, other characters '_'), quoted where it is no MIME token; a
/// name outside ASCII comes first as filename*= in RFC 2231's UTF-8 form, in numbered sections when long.
/// The boundary is random. `sender` and `recipient` must already be single mailboxes.
std::string reportMessage(const std::string& sender, const std::string& recipient,
                          const std::string& attachment, const std::string& fileName);

} // namespace survey
