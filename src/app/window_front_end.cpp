#include "window_front_end.h"

#include "mail/report_mail.h"
#include "scan/scan_sequence.h"

namespace survey {

std::unique_ptr<FormWindow> createFormWindow(AppContext& context, std::ostream& out,
                                             std::function<void(const QUrl&)> openUrl) {
    FormActions actions;
    actions.scan = [&context, &out](FormView& form) {
        ScanServices services = context.scanServices(out, true);
        scanForMaps(context.state(), form, services);
    };
    actions.sendReport = [&context] { emailReport(context.state(), context.settings()); };
    actions.openUrl = std::move(openUrl);
    return std::make_unique<FormWindow>(std::move(actions), context.settings().mapBase);
}

} // namespace survey
