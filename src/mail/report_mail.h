#pragma once

#include <filesystem>
#include <stdexcept>

#include "core/errors.h"
#include "core/settings.h"
#include "survey/survey_state.h"

namespace survey {

/// A report mail that could not be built or delivered; the text says which step failed and never holds the
/// password.
class MailError : public EnvironmentError {
public:
    using EnvironmentError::EnvironmentError;
};

/// The file Send Report mails: the report of the survey's customer (`<customer folder>/<customer>.pdf`, as
/// the last Profile Scan wrote it) when that file exists, otherwise `profile.pdf` in the working folder.
std::filesystem::path reportToMail(const SurveyState& state);

/// Mails `report` (attached under its own file name) to `state.recipient` through `settings.mailServer`,
/// with STARTTLS, a verified certificate and a login as `state.sender` with `state.passCode`.
/// Sender and recipient must each be one mailbox (see mailboxFault), and `report` a regular file of at
/// most `settings.mailAttachmentLimit` bytes; both are checked, the file read and the message built before
/// any connection. Throws MailError (or SettingsError for an
/// unusable mail setting) at the first failing step; nothing is retried and the message is sent at most once.
void emailReport(const SurveyState& state, const Settings& settings, const std::filesystem::path& report);

} // namespace survey
