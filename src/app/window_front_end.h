#pragma once

#include <QUrl>

#include <functional>
#include <memory>
#include <ostream>

#include "app/app_context.h"
#include "app/form_window.h"

namespace survey {

/// The form window wired to the context: Profile Scan runs the scan with its figures shown, its steps in
/// the status line and its diagnostic lines on `out`; Send Report mails profile.pdf; Geo-Location and the
/// status line's folder link hand their address to `openUrl`.
std::unique_ptr<FormWindow> createFormWindow(AppContext& context, std::ostream& out,
                                             std::function<void(const QUrl&, std::function<void()>)> openUrl);

} // namespace survey
