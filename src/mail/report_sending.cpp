#include "report_sending.h"

#include <optional>
#include <string_view>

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
            if (!error.messageRefused())
                throw;
            outbox.remove(file);
            throw MailError("the waiting report " + utf8FromPath(file.filename()) + " to " + mail.recipient +
                            " was refused for good and left the outbox: " + error.what());
        }
        outbox.remove(file);
        ++sent;
    }
    return sent;
}

// The attachment part of a report message, from its Content-Disposition header to the boundary after its
// Base64 text: the same text for the same file name and content, whatever the message's date and boundary.
std::string_view attachmentPart(std::string_view message) {
    const std::size_t start = message.find("Content-Disposition: attachment");
    if (start == std::string_view::npos)
        return {};
    return message.substr(start, message.find("\r\n--", start) - start);
}

// Whether `mail` waits in `outbox` already: a waiting mail to the same recipient with the same attachment.
bool waitsAlready(const ReportMail& mail, const Outbox& outbox) {
    const std::string_view attachment = attachmentPart(mail.message);
    if (attachment.empty())
        return false;
    for (const std::filesystem::path& file : outbox.waitingFiles()) {
        const ReportMail waiting = outbox.read(file);
        if (waiting.recipient == mail.recipient && attachmentPart(waiting.message) == attachment)
            return true;
    }
    return false;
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
    const ExclusiveLock lock = takeOutbox(outbox);
    SendReportOutcome outcome;
    // A report that waits already goes out once, as the waiting one, and is not kept a second time.
    outcome.reportWasWaiting = waitsAlready(mail, outbox);
    try {
        outcome.sentFromOutbox = sendWaiting(settings, state.passCode, outbox);
        if (!outcome.reportWasWaiting)
            deliverReportMail(mail, settings, state.passCode);
    } catch (const MailError& error) {
        if (!error.temporary())
            throw;
        throw ReportKept(error.what(), outcome.reportWasWaiting ? outbox.waiting() : outbox.keep(mail));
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
        throw ReportKept(error.what(), outbox.waiting());
    }
}

std::string waitingReportsText(std::size_t waiting) {
    return std::to_string(waiting) + (waiting == 1 ? " report" : " reports") + " waiting in the outbox";
}

} // namespace survey
