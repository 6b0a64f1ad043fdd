#include "window_front_end.h"

#include "mail/report_mail.h"
#include "scan/scan_sequence.h"

namespace survey {

std::unique_ptr<FormWindow> createFormWindow(AppContext& context, std::ostream& out,
                                             std::function<void(const QUrl&)> openUrl) {
    // The scan reports to the window it belongs to, which exists only once the actions are bound.
    auto window = std::make_shared<FormWindow*>(nullptr);
    FormActions actions;
    actions.scan = [&context, &out, window] {
        ScanServices services = context.scanServices(out, true);
        scanForMaps(context.state(), **window, services);
    };
    actions.sendReport = [&context] { emailReport(context.state(), context.settings()); };
    actions.openUrl = std::move(openUrl);
    auto form = std::make_unique<FormWindow>(std::move(actions), context.settings().mapBase);
    *window = form.get();
    return form;
}

} // namespace survey
