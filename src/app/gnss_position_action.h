#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "app/site_position_wait.h"
#include "position/position_source.h"

namespace survey {

/// How a wait for the receiver's fix ended, as its job keeps it: the fix, or the reason there is none.
struct PositionOutcome {
    std::optional<SiteFix> fix;
    std::string reason; // "no fix after 20 s"; empty with a fix
};

/// The job that waits for `source`'s fix, stopping when the job is cancelled; it keeps a PositionOutcome.
/// It fails with the reason when there is no fix.
ActionJob::Body positionJob(std::shared_ptr<PositionSource> source);

/// The form's "Use GNSS position": its job waits for the receiver's fix while the status line counts
/// down, then, on the window thread, it fills the Latitude and Longitude entries and says which fix it
/// used, or why there is none. An entry the operator edits during the wait keeps the operator's text.
class GnssPositionAction final : public QObject, public SitePositionWait {
public:
    /// Makes the position source from the settings; may throw PositionError for a bad gnss/gpsd.
    using SourceFactory = std::function<std::shared_ptr<PositionSource>()>;

    /// The fix used is written to `diagnostics`, a failure to standard error.
    GnssPositionAction(SitePositionTargets targets, SourceFactory makeSource, std::ostream& diagnostics,
                       QObject* parent = nullptr);

    std::optional<ActionJob::Body> begin() override;
    void ended(const JobEnd& end) override;

private:
    void sayCountdown();
    void found(const SiteFix& fix);
    void failed(const QString& reason);

    SitePositionTargets targets_;
    SourceFactory makeSource_;
    std::ostream& diagnostics_;
    QString waitingFor_;
    std::chrono::steady_clock::time_point deadline_;
    QTimer countdown_;
    QString typedLatitude_; // the entries when the wait began: an edit made during the wait wins
    QString typedLongitude_;
};

} // namespace survey
