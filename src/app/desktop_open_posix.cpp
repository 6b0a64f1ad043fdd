#include "desktop_open.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace survey {

namespace {

// xdg-open without a program for the address ends at once with a status of its own (3 or 4); one that has a
// program either ends well at once or runs it in the foreground.
constexpr int openerVerdictMs = 1500;

} // namespace

bool openOnDesktop(const QUrl& url) {
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return QDesktopServices::openUrl(url);
    // Without a parent and never destroyed while it runs: destroying a running QProcess would end the
    // program it started (a browser in the foreground) with the form. One still running deletes itself once
    // it ends.
    auto* process = new QProcess;
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(opener, {url.toString(QUrl::FullyEncoded)});
    if (!process->waitForStarted()) {
        delete process;
        return false;
    }
    if (!process->waitForFinished(openerVerdictMs))
        return true;
    const bool opened = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    delete process;
    return opened;
}

} // namespace survey
