#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/errors.h"
#include "core/settings.h"
#include "mail/report_message.h"
#include "survey/survey_state.h"

namespace survey {

/// A report mail that could not be built or delivered; the text says which step failed and never holds the
/// password. A temporary failure (the server out of reach or silent, a 4xx reply) may pass by itself; a
/// lasting one (a 5xx reply, a refused login, an untrusted certificate, a fault of the message) will not.
/// Among the lasting ones, the server may have refused this message itself (its sender, recipient or
/// content), which another message need not share.
class MailError : public EnvironmentError {
public:
    enum class Kind { Lasting, Temporary, MessageRefused };
    /// `cause` says in the crew's words what happened ("No connection to the mail server"), where `text`
    /// says it in the mail library's and the server's.
    explicit MailError(const std::string& text, Kind kind = Kind::Lasting, std::string cause = {})
        : EnvironmentError(text), kind_(kind), cause_(std::move(cause)) {}
    bool temporary() const { return kind_ == Kind::Temporary; }
    bool messageRefused() const { return kind_ == Kind::MessageRefused; }
    /// What happened in the crew's words; empty where the text itself is all there is.
    const std::string& cause() const { return cause_; }

private:
    Kind kind_;
    std::string cause_;
};

/// The text of a message for the server, read while the transfer goes, so that a large one never needs to
/// be in memory whole.
class MessageText {
public:
    virtual ~MessageText() = default;
    /// Its length in bytes.
    virtual std::uintmax_t size() const = 0;
    /// Goes back to the first byte: each connection of a send reads the text from its start.
    virtual void restart() = 0;
    /// Up to `size` next bytes into `buffer`; 0 at the end. Throws EnvironmentError when it cannot be read.
    virtual std::size_t read(char* buffer, std::size_t size) = 0;
};

/// The file Send Report mails: the report of the survey's customer (`<customer folder>/<customer>.pdf`, as
/// the last Profile Scan wrote it) when that file exists, otherwise `profile.pdf` in the working folder.
std::filesystem::path reportToMail(const SurveyState& state);

/// The mail of `report` (attached under its own file name) from `state.sender` to `state.recipient`, built
/// without touching the network. Sender and recipient must each be one mailbox (see mailboxFault), and
/// `report` a regular file of at most `settings.mailAttachmentLimit` bytes. Throws MailError otherwise.
ReportMail prepareReportMail(const SurveyState& state, const Settings& settings,
                             const std::filesystem::path& report);

/// Checks, without touching the network, that a mail can be sent with `settings` and `password`: the server
/// is configured and well formed and a password is given. Throws MailError or SettingsError otherwise.
void checkDeliverySettings(const Settings& settings, const std::optional<std::string>& password);

/// Sends `mail` through `settings.mailServer` over one connection, with STARTTLS, a verified certificate and
/// a login as `settings.mailUser` (default: `mail.sender`) with `password`. Throws MailError (or
/// SettingsError for an unusable mail setting) at the first failing step; the message is sent at most once.
void deliverReportMail(const ReportMail& mail, const Settings& settings,
                       const std::optional<std::string>& password);

/// deliverReportMail for a message from `sender` to `recipient` whose text comes from `text`, as the
/// outbox gives a waiting report. A failure to read the text ends the send with a MailError.
void deliverMessage(const std::string& sender, const std::string& recipient, MessageText& text,
                    const Settings& settings, const std::optional<std::string>& password);

/// Prepares and delivers the mail of `report` (see prepareReportMail and deliverReportMail) with the
/// password `state.passCode`; the server is checked and the message built before any connection.
void emailReport(const SurveyState& state, const Settings& settings, const std::filesystem::path& report);

} // namespace survey
