#include "desktop_open.h"

#include <QDesktopServices>
#include <QUrl>

namespace survey {

bool openOnDesktop(const QUrl& url) {
    // ShellExecute, beneath, fails when no program is associated with the address.
    return QDesktopServices::openUrl(url);
}

} // namespace survey
