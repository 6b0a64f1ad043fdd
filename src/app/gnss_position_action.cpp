/*
 * Runs one wait for a position fix on behalf of the form: begin() builds the source and returns
 * the job body, a timer refreshes the status line meanwhile, and ended() turns the job's result
 * into filled entries or a message. The job body touches no widget; it passes back only a
 * PositionOutcome, which ended() reads. begin() must come before ended(), since it records the
 * deadline and the entry texts that the later steps compare with.
 */
#include "gnss_position_action.h"

#include <algorithm>
#include <any>
#include <iostream>

namespace survey {

ActionJob::Body positionJob(std::shared_ptr<PositionSource> source) {
    return [source = std::move(source)](JobServices& job) {
        try {
            job.keep(PositionOutcome{source->waitForFix(job.cancellation.token()), {}});
        } catch (const std::exception& failure) {
            // The reason is kept before rethrowing, so the job still counts as failed while
            // ended() can show the source's own words.
            job.keep(PositionOutcome{std::nullopt, failure.what()});
            throw;
        }
        return ActionOutcome{};
    };
}

GnssPositionAction::GnssPositionAction(SitePositionTargets targets, SourceFactory makeSource,
                                       std::ostream& diagnostics, QObject* parent)
    : QObject(parent), targets_(std::move(targets)), makeSource_(std::move(makeSource)),
      diagnostics_(diagnostics) {
    countdown_.setInterval(1000);
    connect(&countdown_, &QTimer::timeout, this, &GnssPositionAction::sayCountdown);
}

std::optional<ActionJob::Body> GnssPositionAction::begin() {
    std::shared_ptr<PositionSource> source;
    try {
        source = makeSource_();
    } catch (const std::exception& failure) {
        // No job exists yet at this point, so the failure is reported here and the countdown never
        // starts.
        std::cerr << "Use GNSS position failed: " << failure.what() << std::endl;
        failed(QString::fromStdString(failure.what()));
        return std::nullopt;
    }
    waitingFor_ = QString::fromStdString(source->description());
    // Serves the countdown display only; the wait itself ends when waitForFix returns or throws.
    deadline_ = std::chrono::steady_clock::now() + source->waitLimit();
    typedLatitude_ = targets_.latitude->text();
    typedLongitude_ = targets_.longitude->text();
    sayCountdown();
    countdown_.start();
    return positionJob(std::move(source));
}

void GnssPositionAction::ended(const JobEnd& end) {
    countdown_.stop();
    // The pointer is null when the job kept no PositionOutcome. A fix is looked for first, so one
    // that arrived just as the job was cancelled is still used.
    const auto* outcome = std::any_cast<PositionOutcome>(&end.result);
    if (outcome && outcome->fix)
        found(*outcome->fix);
    else if (end.cancelled)
        targets_.say(QString::fromStdString(end.cancelText), StatusLine::Look::Failure);
    else
        failed(QString::fromStdString(outcome ? outcome->reason : end.failure.value_or("the wait failed")));
}

void GnssPositionAction::sayCountdown() {
    // Rounded up, so 19.2 s left reads as 20 s; past the deadline the text stays at 0 s.
    const auto left = std::chrono::ceil<std::chrono::seconds>(deadline_ - std::chrono::steady_clock::now());
    targets_.say(QStringLiteral("Waiting for a GNSS fix from %1: %2 s")
                     .arg(waitingFor_)
                     .arg(std::max<std::int64_t>(0, left.count())),
                 StatusLine::Look::Working);
}

void GnssPositionAction::found(const SiteFix& fix) {
    QString summary = QStringLiteral("GNSS fix: ") + QString::fromStdString(fixSummary(fix));
    diagnostics_ << "GNSS fix: " << fixReport(fix) << std::endl;
    if (const auto difference = clockDifferenceText(fix.clockAhead))
        summary += QStringLiteral("; ") + QString::fromStdString(*difference);
    // An edit to either entry leaves both alone, so a typed latitude is never paired with a
    // received longitude.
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
    targets_.say(QStringLiteral("No GNSS position: ") + reason, StatusLine::Look::Failure);
}

} // namespace survey
