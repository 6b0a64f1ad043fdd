#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>

#include "app/site_position_wait.h"
#include "position/position_request.h"
#include "position/position_source.h"

namespace survey {

/// The form's "Use GNSS position": waits for the receiver's fix on a worker thread, counting down in the
/// status line, then fills the Latitude and Longitude entries and says which fix it used, or why there is
/// none. An entry the operator edits during the wait keeps the operator's text.
class GnssPositionAction final : public QObject, public SitePositionWait {
public:
    /// Makes the position source from the settings; may throw PositionError for a bad gnss/gpsd.
    using SourceFactory = std::function<std::shared_ptr<PositionSource>()>;

    /// The fix used is written to `diagnostics`, a failure to standard error.
    GnssPositionAction(SitePositionTargets targets, SourceFactory makeSource, std::ostream& diagnostics,
                       QObject* parent = nullptr);

    void start() override;
    bool waiting() const override { return request_ && request_->running(); }

private:
    void sayCountdown();
    void found(const SiteFix& fix);
    void failed(const QString& reason);

    SitePositionTargets targets_;
    SourceFactory makeSource_;
    std::ostream& diagnostics_;
    std::unique_ptr<PositionRequest> request_;
    QString waitingFor_;
    std::chrono::steady_clock::time_point deadline_;
    QTimer countdown_;
    QString typedLatitude_; // the entries when the wait began: an edit made during the wait wins
    QString typedLongitude_;
};

} // namespace survey
