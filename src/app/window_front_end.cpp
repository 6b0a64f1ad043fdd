#include "window_front_end.h"

#include <filesystem>
#include <iostream>

#include "app/site_position.h"
#include "core/utf8_path.h"
#include "mail/report_mail.h"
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
        progress.step("Sending the report to " + to + " (connecting…)");
        emailReport(context.state(), context.settings());
        return ActionOutcome{"Report sent to " + to, {}, false};
    };
    actions.openUrl = std::move(openUrl);
    actions.sitePosition = receiverPositionWaits(context.settings(), out);
    auto window = std::make_unique<FormWindow>(std::move(actions), context.settings().mapBase);
    if (context.settings().origin == embeddedDefaultOrigin)
        window->statusLine()->say(QStringLiteral("Demonstration settings: simulated unit"),
                                  StatusLine::Look::Working);
    return window;
}

} // namespace survey
