#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <thread>

#include "position/position_source.h"

namespace survey {

/// Waits for a site fix on a worker thread, so the window keeps working, and reports on the thread that
/// owns the request through its signals. One wait at a time.
class PositionRequest final : public QObject {
    Q_OBJECT
public:
    explicit PositionRequest(std::shared_ptr<PositionSource> source, QObject* parent = nullptr);
    /// Asks a running wait to stop; its outcome is never reported.
    ~PositionRequest() override;

    /// Starts a wait. Returns false, and starts nothing, while a wait is running.
    bool start();
    /// Whether a wait is running.
    bool running() const { return running_; }
    /// The source in the operator's words: "gpsd on localhost:2947".
    std::string sourceDescription() const { return source_->description(); }

signals:
    /// The source has a fix its rule accepts.
    void fixFound(const survey::SiteFix& fix);
    /// The wait ended without a fix; `reason` is for the operator ("no fix after 20 s").
    void fixFailed(const QString& reason);

private:
    struct Outcome;
    struct Channel;
    void finish(const Outcome& outcome);

    std::shared_ptr<PositionSource> source_;
    std::shared_ptr<Channel> channel_;
    std::jthread worker_;
    bool running_ = false;
};

} // namespace survey
