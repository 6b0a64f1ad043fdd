/*
 * Fills the Latitude and Longitude entries from a GNSS receiver without blocking the form. A
 * started request ends in found or failed through its signals, while a one-second timer keeps the
 * remaining time in the status line. Both endings stop that timer first, so no later tick writes
 * over the final message.
 */
#include "gnss_position_action.h"

#include <algorithm>
#include <iostream>

namespace survey {

GnssPositionAction::GnssPositionAction(SitePositionTargets targets, SourceFactory makeSource,
                                       std::ostream& diagnostics, QObject* parent)
    : QObject(parent), targets_(std::move(targets)), makeSource_(std::move(makeSource)),
      diagnostics_(diagnostics) {
    countdown_.setInterval(1000);
    connect(&countdown_, &QTimer::timeout, this, &GnssPositionAction::sayCountdown);
}

void GnssPositionAction::start() {
    // Going on here would replace request_, and so destroy it, while it is still running.
    if (waiting())
        return;
    std::shared_ptr<PositionSource> source;
    // A source that cannot be made ends as a failed wait does; the countdown has not started yet,
    // and stopping it then does nothing.
    try {
        source = makeSource_();
    } catch (const std::exception& failure) {
        failed(QString::fromStdString(failure.what()));
        return;
    }
    request_ = std::make_unique<PositionRequest>(source);
    connect(request_.get(), &PositionRequest::fixFound, this, &GnssPositionAction::found);
    connect(request_.get(), &PositionRequest::fixFailed, this, &GnssPositionAction::failed);
    waitingFor_ = QString::fromStdString(source->description());
    // Serves the countdown only: reaching it ends nothing here, the request itself reports the
    // failure.
    deadline_ = std::chrono::steady_clock::now() + source->waitLimit();
    typedLatitude_ = targets_.latitude->text();
    typedLongitude_ = targets_.longitude->text();
    request_->start();
    // The timer first fires after a full second, so the first text is said directly.
    sayCountdown();
    countdown_.start();
}

void GnssPositionAction::sayCountdown() {
    // Rounded up, so 4.2 s left reads 5 s; past the deadline, -1.5 s becomes -1 and is shown as 0
    // until the request reports.
    const auto left = std::chrono::ceil<std::chrono::seconds>(deadline_ - std::chrono::steady_clock::now());
    targets_.say(QStringLiteral("Waiting for a GNSS fix from %1: %2 s")
                     .arg(waitingFor_)
                     .arg(std::max<std::int64_t>(0, left.count())),
                 StatusLine::Look::Working);
}

void GnssPositionAction::found(const SiteFix& fix) {
    countdown_.stop();
    QString summary = QStringLiteral("GNSS fix: ") + QString::fromStdString(fixSummary(fix));
    diagnostics_ << "GNSS fix: " << fixReport(fix) << std::endl;
    if (const auto difference = clockDifferenceText(fix.clockAhead))
        summary += QStringLiteral("; ") + QString::fromStdString(*difference);
    // Compares texts, not keystrokes: an edit that was undone counts as none. A change in one
    // entry keeps both, so the form never mixes a typed coordinate with a received one.
    if (targets_.latitude->text() != typedLatitude_ || targets_.longitude->text() != typedLongitude_) {
        targets_.say(summary + QStringLiteral(" not used: Latitude or Longitude was edited meanwhile"),
                     StatusLine::Look::Failure);
        return;
    }
    targets_.latitude->setText(QString::fromStdString(coordinateText(fix.latitude)));
    targets_.longitude->setText(QString::fromStdString(coordinateText(fix.longitude)));
    targets_.say(summary, StatusLine::Look::Success);
}

void GnssPositionAction::failed(const QString& reason) {
    countdown_.stop();
    std::cerr << "Use GNSS position failed: " << reason.toStdString() << std::endl;
    targets_.say(QStringLiteral("No GNSS position: ") + reason, StatusLine::Look::Failure);
}

} // namespace survey
