/*
 * Sends reports by mail and falls back on the outbox when delivery fails for the time being. Both
 * entry points check the settings, take the outbox lock, send what waits and turn a temporary
 * MailError into ReportKept, while a lasting one passes through. sendReport delivers its own mail
 * only after the waiting ones have gone out.
 */
#include "report_sending.h"

#include <optional>

#include "core/utf8_path.h"

namespace survey {

namespace {

ExclusiveLock takeOutbox(Outbox& outbox) {
    std::optional<ExclusiveLock> lock = outbox.take();
    if (!lock)
        throw MailError("another Send Report is using the outbox " + utf8FromPath(outbox.folder()) +
                        "; try again when it has ended; nothing was sent");
    return std::move(*lock);
}

// Sends the waiting reports in order. Returns how many went out; throws at the first that does not.
std::size_t sendWaiting(const Settings& settings, const std::optional<std::string>& password,
                        Outbox& outbox) {
    std::size_t sent = 0;
    for (const std::filesystem::path& file : outbox.waitingFiles()) {
        const ReportMail mail = outbox.read(file);
        try {
            deliverReportMail(mail, settings, password);
        } catch (const MailError& error) {
            // A failure of the connection or the login would meet the next report too, so the run
            // stops here and this file stays.
            if (!error.messageRefused())
                throw;
            // A refused report would stop later runs at the same place, so it is removed before
            // the throw. The new error has the default lasting kind, so the callers pass it on
            // unchanged.
            outbox.remove(file);
            throw MailError("the waiting report " + utf8FromPath(file.filename()) + " to " + mail.recipient +
                            " was refused for good and left the outbox: " + error.what());
        }
        outbox.remove(file);
        ++sent;
    }
    return sent;
}

} // namespace

ReportKept::ReportKept(const std::string& reason, std::size_t waiting)
    : MailError(reason + "; kept in the outbox (" + std::to_string(waiting) +
                    " waiting): it goes out with the next Send Report or `survey-form send-report --outbox`",
                Kind::Temporary),
      waiting_(waiting) {}

SendReportOutcome sendReport(const SurveyState& state, const Settings& settings,
                             const std::filesystem::path& report, Outbox& outbox) {
    checkDeliverySettings(settings, state.passCode);
    const ReportMail mail = prepareReportMail(state, settings, report);
    // Declared outside the try so that the lock is still held while the handler puts the mail into
    // the outbox.
    const ExclusiveLock lock = takeOutbox(outbox);
    SendReportOutcome outcome;
    try {
        outcome.sentFromOutbox = sendWaiting(settings, state.passCode, outbox);
        deliverReportMail(mail, settings, state.passCode);
    } catch (const MailError& error) {
        if (!error.temporary())
            throw;
        throw ReportKept(error.what(), outbox.keep(mail));
    }
    return outcome;
}

std::size_t sendWaitingReports(const SurveyState& state, const Settings& settings, Outbox& outbox) {
    if (outbox.waiting() == 0)
        return 0;
    checkDeliverySettings(settings, state.passCode);
    const ExclusiveLock lock = takeOutbox(outbox);
    try {
        return sendWaiting(settings, state.passCode, outbox);
    } catch (const MailError& error) {
        if (!error.temporary())
            throw;
        // What went out before the failure is already removed: with three waiting and the second
        // failing, two are left to count.
        throw ReportKept(error.what(), outbox.waiting());
    }
}

std::string waitingReportsText(std::size_t waiting) {
    return std::to_string(waiting) + (waiting == 1 ? " report" : " reports") + " waiting in the outbox";
}

} // namespace survey
