#include "position_request.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace survey {

struct PositionRequest::Outcome {
    std::optional<SiteFix> fix;
    std::string failure;
};

/// What the worker shares with the request: the receiver of its outcome (gone once the request is), and
/// whether the worker has finished.
struct PositionRequest::Channel {
    std::mutex mutex;
    std::condition_variable finished;
    PositionRequest* receiver = nullptr;
    bool done = false;
};

namespace {

// A worker still connecting to an unreachable host cannot be interrupted; the request does not wait for
// it longer than this when it goes, so closing the window never hangs.
constexpr auto stopGrace = std::chrono::seconds(1);

} // namespace

PositionRequest::PositionRequest(std::shared_ptr<PositionSource> source, QObject* parent)
    : QObject(parent), source_(std::move(source)) {}

PositionRequest::~PositionRequest() {
    if (!worker_.joinable())
        return;
    worker_.request_stop();
    std::unique_lock lock(channel_->mutex);
    channel_->receiver = nullptr;
    const bool done = channel_->finished.wait_for(lock, stopGrace, [this] { return channel_->done; });
    lock.unlock();
    if (done)
        worker_.join();
    else
        worker_.detach(); // it holds the source and the channel itself, and reports to no one
}

bool PositionRequest::start() {
    if (running_)
        return false;
    if (worker_.joinable())
        worker_.join();
    running_ = true;
    channel_ = std::make_shared<Channel>();
    channel_->receiver = this;
    worker_ = std::jthread([source = source_, channel = channel_](std::stop_token stop) {
        Outcome outcome;
        try {
            outcome.fix = source->waitForFix(stop);
        } catch (const std::exception& failure) {
            outcome.failure = failure.what();
        }
        const std::lock_guard lock(channel->mutex);
        channel->done = true;
        channel->finished.notify_all();
        if (PositionRequest* receiver = channel->receiver)
            QMetaObject::invokeMethod(
                receiver, [receiver, outcome] { receiver->finish(outcome); }, Qt::QueuedConnection);
    });
    return true;
}

void PositionRequest::finish(const Outcome& outcome) {
    worker_.join();
    running_ = false;
    if (outcome.fix)
        emit fixFound(*outcome.fix);
    else
        emit fixFailed(QString::fromStdString(outcome.failure));
}

} // namespace survey
