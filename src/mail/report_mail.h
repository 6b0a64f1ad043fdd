#pragma once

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

/// Mails `profile.pdf` from the working folder to `state.recipient` through `settings.mailServer`, with
/// STARTTLS, a verified certificate and a login as `state.sender` with `state.passCode`.
/// Sender and recipient must each be one mailbox (see mailboxFault), and `profile.pdf` a regular file of at
/// most `settings.mailAttachmentLimit` bytes; both are checked, the file read and the message built before
/// any connection. Throws MailError (or SettingsError for an
/// unusable mail setting) at the first failing step; nothing is retried and the message is sent at most once.
void emailReport(const SurveyState& state, const Settings& settings);

} // namespace survey
