#include "window_front_end.h"

#include <chrono>
#include <filesystem>

#include "app/scan_job.h"
#include "app/site_position.h"
#include "mail/report_mail.h"

namespace survey {

std::unique_ptr<FormWindow> createFormWindow(AppContext& context, std::ostream& out,
                                             std::function<bool(const QUrl&)> openUrl) {
    FormActions actions;
    actions.scan = [&context, &out](FormView& form, JobServices& job) {
        return runScanJob(context, form, job, out, true);
    };
    actions.describeScanCancel = [&context] {
        const auto started = std::filesystem::file_time_type::clock::now() - std::chrono::milliseconds(50);
        return CancelDescription([&context, started](const std::string& lastStep) {
            return scanCancelledText(context.state(), lastStep, started);
        });
    };
    actions.sendReport = [&context](JobServices& job) {
        const std::string to = context.state().recipient.value_or(std::string());
        job.progress.step("Sending the report to " + to + " (connecting…)");
        emailReport(context.state(), context.settings());
        return ActionOutcome{"Report sent to " + to, {}, false, {}};
    };
    actions.openUrl = std::move(openUrl);
    actions.sitePosition = receiverPositionWaits(context.settings(), out);
    return std::make_unique<FormWindow>(std::move(actions), context.settings().mapBase);
}

} // namespace survey
