#include "window_front_end.h"

#include "mail/report_mail.h"
#include "scan/scan_sequence.h"

namespace survey {

std::unique_ptr<FormWindow> createFormWindow(Session& session, std::ostream& out,
                                             std::function<void(const QUrl&)> openUrl) {
    // The scan reports to the window it belongs to, which exists only once the actions are bound.
    auto window = std::make_shared<FormWindow*>(nullptr);
    FormActions actions;
    actions.scan = [&session, &out, window] {
        ScanServices services = session.scanServices(out, true);
        scanForMaps(session.state(), **window, services);
    };
    actions.sendReport = [&session] { emailReport(session.state(), session.settings()); };
    actions.openUrl = std::move(openUrl);
    auto form = std::make_unique<FormWindow>(std::move(actions), session.settings().mapBase);
    *window = form.get();
    return form;
}

} // namespace survey
