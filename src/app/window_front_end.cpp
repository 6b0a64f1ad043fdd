#include "window_front_end.h"

#include <filesystem>
#include <iostream>

#include "app/site_position.h"
#include "core/utf8_path.h"
#include "mail/report_mail.h"
#include "mail/report_sending.h"
#include "scan/scan_sequence.h"

namespace survey {

namespace {

ActionOutcome scanOutcome(const SurveyState& state) {
    const std::string customer = state.customer.value_or(std::string());
    const std::string folder =
        utf8FromPath(std::filesystem::absolute(state.customerFolder.value_or(customer)));
    return {"Profile Scan of " + customer + " finished: 6 files in " + folder + ", and the archive " +
                customer + ".zip beside it",
            folder, false};
}

// A folder that cannot be read counts as none waiting: the note is a reminder, and Send Report itself
// reports any fault of the outbox.
std::optional<std::string> waitingReportsNote() {
    try {
        if (const std::size_t waiting = Outbox(Outbox::userOutbox()).waiting(); waiting > 0)
            return waitingReportsText(waiting);
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

} // namespace

std::unique_ptr<FormWindow> createFormWindow(AppContext& context, std::ostream& out,
                                             std::function<bool(const QUrl&)> openUrl) {
    FormActions actions;
    actions.scan = [&context, &out](FormView& form, Progress& progress, Pause& pause) {
        ScanServices services = context.scanServices(out, true, pause);
        services.progress = &progress;
        services.warnings = &std::cerr;
        if (!runProfileScan(context.state(), form, services))
            return ActionOutcome{"Profile Scan stopped: every entry of the form is empty", {}, true};
        return scanOutcome(context.state());
    };
    actions.sendReport = [&context](Progress& progress) {
        const std::string to = context.state().recipient.value_or(std::string());
        const std::filesystem::path report = reportToMail(context.state());
        const std::string name = utf8FromPath(report);
        progress.step("Sending " + name + " to " + to + " (connecting…)");
        Outbox outbox(Outbox::userOutbox());
        const SendReportOutcome outcome = sendReport(context.state(), context.settings(), report, outbox);
        std::string text = "Report " + name + " sent to " + to;
        if (outcome.sentFromOutbox > 0)
            text += ", after " + std::to_string(outcome.sentFromOutbox) + " from the outbox";
        return ActionOutcome{text, {}, false};
    };
    actions.waitingReports = waitingReportsNote;
    actions.openUrl = std::move(openUrl);
    actions.sitePosition = receiverPositionWaits(context.settings(), out);
    auto window = std::make_unique<FormWindow>(std::move(actions), context.settings().mapBase);
    if (context.settings().origin == embeddedDefaultOrigin)
        window->statusLine()->say(QStringLiteral("Demonstration settings: simulated unit"),
                                  StatusLine::Look::Working);
    return window;
}

} // namespace survey
