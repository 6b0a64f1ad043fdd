#pragma once

#include <QUrl>

#include <functional>
#include <memory>
#include <ostream>

#include "app/form_window.h"
#include "app/session.h"

namespace survey {

/// The form window wired to the session: Profile Scan runs the scan with its figures shown and its
/// diagnostic lines on `out`, Send Report mails profile.pdf, Geo-Location hands its address to `openUrl`.
std::unique_ptr<FormWindow> createFormWindow(Session& session, std::ostream& out,
                                             std::function<void(const QUrl&)> openUrl);

} // namespace survey
