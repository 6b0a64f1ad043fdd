#include "report_sending.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/cancellation.h"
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

/// What sending the waiting reports came to, when nothing stopped it.
struct WaitingSent {
    std::size_t sent = 0;
    // The waiting reports that did not go: refused for good and set aside, or files that cannot be sent and
    // stay where they are for the user to move; empty when none.
    std::string refusals;

    void note(const std::string& text) { refusals += (refusals.empty() ? "" : "; ") + text; }
};

// Sends the waiting reports in order, each opened (and its size checked) before the first connection. A
// file that cannot be sent, and a report that the server refuses for good (set aside), are noted and the
// others still go; any other failure stops the send and is thrown, with `outcome` telling what came before.
void sendWaiting(const Settings& settings, const std::optional<std::string>& password, Outbox& outbox,
                 WaitingSent& outcome) {
    std::vector<WaitingReport> waiting;
    for (const std::filesystem::path& file : outbox.waitingFiles()) {
        try {
            waiting.push_back(outbox.open(file));
        } catch (const std::runtime_error& unusable) {
            outcome.note(unusable.what());
        }
    }
    for (WaitingReport& report : waiting) {
        try {
            deliverMessage(report.sender(), report.recipient(), report, settings, password);
        } catch (const MailError& error) {
            if (!error.messageRefused())
                throw;
            const std::filesystem::path aside = outbox.setAside(report.file());
            outcome.note("the waiting report " + utf8FromPath(report.file().filename()) + " to " +
                         report.recipient() + " was refused for good and was moved to " +
                         utf8FromPath(aside) + ": " + error.what());
            continue;
        }
        outbox.remove(report.file());
        ++outcome.sent;
    }
}

// `text` after what the waiting reports came to, when one was refused.
std::string afterRefusals(const WaitingSent& waiting, const std::string& text) {
    return waiting.refusals.empty() ? text : waiting.refusals + "; " + text;
}

// A lasting failure, with the refused waiting reports told before it.
[[noreturn]] void throwLasting(const MailError& error, const WaitingSent& waiting) {
    if (waiting.refusals.empty())
        throw error;
    throw MailError(afterRefusals(waiting, error.what()),
                    error.messageRefused() ? MailError::Kind::MessageRefused : MailError::Kind::Lasting);
}

// The attachment part of a report message, from its Content-Disposition header to the boundary after its
// Base64 text: the same text for the same file name and content, whatever the message's date and boundary.
std::string_view attachmentPart(std::string_view message) {
    const std::size_t start = message.find("Content-Disposition: attachment");
    if (start == std::string_view::npos)
        return {};
    return message.substr(start, message.find("\r\n--", start) - start);
}

// The whole message of a waiting report.
std::string messageOf(WaitingReport& report) {
    std::string text(static_cast<std::size_t>(report.size()), '\0');
    std::size_t done = 0;
    while (done < text.size()) {
        const std::size_t got = report.read(text.data() + done, text.size() - done);
        if (got == 0)
            break;
        done += got;
    }
    text.resize(done);
    return text;
}

// Whether `mail` waits in `outbox` already: a waiting mail to the same recipient with the same attachment.
// Only a waiting report about as large as `mail` can hold the same attachment, so no other is read; a file
// that cannot be opened is left for sendWaiting to name.
bool waitsAlready(const ReportMail& mail, const Outbox& outbox) {
    constexpr std::uintmax_t headerRoom = 64 * 1024; // the date, boundary and names may differ in length
    const std::string_view attachment = attachmentPart(mail.message);
    if (attachment.empty())
        return false;
    for (const std::filesystem::path& file : outbox.waitingFiles()) {
        try {
            WaitingReport waiting = outbox.open(file);
            if (waiting.recipient() != mail.recipient || waiting.size() < attachment.size() ||
                waiting.size() > mail.message.size() + headerRoom)
                continue;
            if (attachmentPart(messageOf(waiting)) == attachment)
                return true;
        } catch (const std::runtime_error&) {
            continue;
        }
    }
    return false;
}

} // namespace

namespace {

std::string keptNotice(const MailError& cause) {
    const std::string what = cause.cause().empty() ? "The report could not go out yet" : cause.cause();
    return what + ": the report waits and goes out with the next Send Report";
}

} // namespace

ReportKept::ReportKept(const MailError& cause, const std::string& refusals, std::size_t waiting)
    : MailError(keptNotice(cause) + " or `survey-form send-report --outbox` (" + waitingReportsText(waiting) +
                    "); " + (refusals.empty() ? "" : refusals + "; ") + cause.what(),
                Kind::Temporary, cause.cause()),
      waiting_(waiting), notice_(keptNotice(cause) + (refusals.empty() ? "" : "; " + refusals)) {}

SendReportOutcome sendReport(const SurveyState& state, const Settings& settings,
                             const std::filesystem::path& report, Outbox& outbox) {
    checkDeliverySettings(settings, state.passCode);
    const ReportMail mail = prepareReportMail(state, settings, report);
    const ExclusiveLock lock = takeOutbox(outbox);
    SendReportOutcome outcome;
    // A report that waits already goes out once, as the waiting one, and is not kept a second time.
    outcome.reportWasWaiting = waitsAlready(mail, outbox);
    WaitingSent waiting;
    try {
        sendWaiting(settings, state.passCode, outbox, waiting);
        if (!outcome.reportWasWaiting)
            deliverReportMail(mail, settings, state.passCode);
    } catch (const MailError& error) {
        // A send the operator stopped keeps nothing to go out later unasked.
        if (const Cancellation* cancellation = currentCancellation();
            cancellation && cancellation->cancelled())
            throw;
        if (!error.temporary())
            throwLasting(error, waiting);
        throw ReportKept(error, waiting.refusals,
                         outcome.reportWasWaiting ? outbox.waiting() : outbox.keep(mail));
    }
    if (!waiting.refusals.empty())
        throw MailError(outcome.reportWasWaiting
                            ? waiting.refusals
                            : afterRefusals(waiting, "the report " + utf8FromPath(report.filename()) +
                                                         " was sent to " + mail.recipient));
    outcome.sentFromOutbox = waiting.sent;
    return outcome;
}

std::size_t sendWaitingReports(const SurveyState& state, const Settings& settings, Outbox& outbox) {
    if (outbox.waiting() == 0)
        return 0;
    checkDeliverySettings(settings, state.passCode);
    const ExclusiveLock lock = takeOutbox(outbox);
    WaitingSent waiting;
    try {
        sendWaiting(settings, state.passCode, outbox, waiting);
    } catch (const MailError& error) {
        if (!error.temporary())
            throwLasting(error, waiting);
        throw ReportKept(error, waiting.refusals, outbox.waiting());
    }
    if (!waiting.refusals.empty())
        throw MailError(afterRefusals(waiting, std::to_string(waiting.sent) + " waiting report(s) sent"));
    return waiting.sent;
}

std::string waitingReportsText(std::size_t waiting) {
    return std::to_string(waiting) + (waiting == 1 ? " report" : " reports") + " waiting in the outbox";
}

} // namespace survey
