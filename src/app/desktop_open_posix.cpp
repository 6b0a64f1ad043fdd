#include "desktop_open.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace survey {

namespace {

// xdg-open without a program for the address ends at once with a status of its own (3 or 4); one that has a
// program either ends well at once or runs it in the foreground, and what that program does later is not
// the opener's verdict.
constexpr qint64 openerVerdictMs = 1500;

} // namespace

void openOnDesktop(const QUrl& url, NothingOpened nothingOpened) {
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        if (!QDesktopServices::openUrl(url) && nothingOpened)
            nothingOpened();
        return;
    }
    // Without a parent and never destroyed while it runs: destroying a running QProcess would end the
    // program it started (a browser in the foreground) with the form. It deletes itself once it ends.
    auto* process = new QProcess;
    QElapsedTimer started;
    started.start();
    QObject::connect(process, &QProcess::finished, process,
                     [process, started, nothingOpened](int exitCode, QProcess::ExitStatus status) {
                         const bool refused = exitCode != 0 || status != QProcess::NormalExit;
                         if (refused && started.elapsed() < openerVerdictMs && nothingOpened)
                             nothingOpened();
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, nothingOpened](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart)
                             return;
                         if (nothingOpened)
                             nothingOpened();
                         process->deleteLater();
                     });
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(opener, {url.toString(QUrl::FullyEncoded)});
}

} // namespace survey
