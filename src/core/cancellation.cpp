#include "cancellation.h"

namespace survey {

namespace {

thread_local Cancellation* threadCancellation = nullptr;

} // namespace

void Cancellation::cancel() {
    {
        const std::lock_guard lock(mutex_);
        if (!cancelled_)
            for (const auto& [key, stop] : stops_)
                stop();
        cancelled_ = true;
    }
    changed_.notify_all();
}

void Cancellation::onCancel(std::intptr_t key, std::function<void()> stop) {
    const std::lock_guard lock(mutex_);
    if (cancelled_)
        stop();
    stops_[key] = std::move(stop);
}

void Cancellation::withdrawStop(std::intptr_t key) {
    const std::lock_guard lock(mutex_);
    stops_.erase(key);
}

bool Cancellation::cancelled() const {
    const std::lock_guard lock(mutex_);
    return cancelled_;
}

void Cancellation::stopIfCancelled() const {
    if (cancelled())
        throw ActionCancelled();
}

void Cancellation::wake() {
    {
        // Taken so that a waiter between its look at `done` and its sleep does not miss the wake.
        const std::lock_guard lock(mutex_);
    }
    changed_.notify_all();
}

bool Cancellation::waitUntil(const std::function<bool()>& done) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return cancelled_ || done(); });
    return cancelled_;
}

bool Cancellation::waitFor(std::chrono::milliseconds duration) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, duration, [this] { return cancelled_; });
}

CancellationScope::CancellationScope(Cancellation& cancellation) : previous_(threadCancellation) {
    threadCancellation = &cancellation;
}

CancellationScope::~CancellationScope() {
    threadCancellation = previous_;
}

Cancellation* currentCancellation() {
    return threadCancellation;
}

} // namespace survey
