#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "core/settings.h"
#include "mail/outbox.h"
#include "mail/report_mail.h"
#include "survey/survey_state.h"

namespace survey {

/// A report that could not go out yet and now waits in the outbox: news, not a failure. notice() says so
/// in the crew's words, the cause first: "No connection to the mail server: the report waits and goes out
/// with the next Send Report". The text adds the way out of the command line, how many reports wait and,
/// last, the mail library's words for the cause.
class ReportKept : public MailError {
public:
    /// `refusals` tells of waiting reports the server refused for good before the failure; empty for none.
    ReportKept(const MailError& cause, const std::string& refusals, std::size_t waiting);
    std::size_t waiting() const { return waiting_; }
    /// The notice for the form's status line, which adds how many reports wait.
    const std::string& notice() const { return notice_; }

private:
    std::size_t waiting_;
    std::string notice_;
};

/// How a Send Report ended when it ended well.
struct SendReportOutcome {
    std::size_t sentFromOutbox = 0; // waiting reports that went out first
    bool reportWasWaiting = false;  // the report itself waited in the outbox and went out as one of them
};

/// Send Report: first the reports waiting in `outbox`, oldest first, each removed only once the server has
/// accepted its data; then the mail of `report` (see prepareReportMail), unless the same report (same
/// attachment name and content, same recipient) waited among them: it goes out once and is never kept twice.
/// The server and the password
/// (`state.passCode`) are those of now for every report; sender, recipient and attachment of a waiting one
/// those of the moment it was kept. Everything is checked before any connection, every waiting report too:
/// one larger than largestWaitingReport, or not written by the outbox, is not sent and stays, unread; the
/// others and the report go on, and the send then throws MailError naming it.
/// A failure that may pass keeps the report (and leaves what waits) in the outbox and throws ReportKept. A
/// lasting failure throws MailError and keeps nothing new. A waiting report whose sender, recipient or
/// message the server refused for good is set aside in the outbox's refused folder and the others and the
/// report go on; the send then throws MailError naming it and where it lies, and telling what became of
/// the report (sent, or kept with ReportKept).
SendReportOutcome sendReport(const SurveyState& state, const Settings& settings,
                             const std::filesystem::path& report, Outbox& outbox);

/// Sends only what waits in `outbox`, as sendReport does before its own report. Returns how many went out;
/// throws MailError after the others went when one was refused for good and set aside.
std::size_t sendWaitingReports(const SurveyState& state, const Settings& settings, Outbox& outbox);

/// "N reports waiting in the outbox" ("1 report waiting ..." for one).
std::string waitingReportsText(std::size_t waiting);

} // namespace survey
