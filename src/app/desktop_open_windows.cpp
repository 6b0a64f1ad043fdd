#include "desktop_open.h"

#include <QDesktopServices>
#include <QUrl>

namespace survey {

void openOnDesktop(const QUrl& url, NothingOpened nothingOpened) {
    // ShellExecute, beneath, fails at once when no program is associated with the address.
    if (!QDesktopServices::openUrl(url) && nothingOpened)
        nothingOpened();
}

} // namespace survey
