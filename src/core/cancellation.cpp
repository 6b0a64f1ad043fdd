#include "cancellation.h"

namespace survey {

namespace {

thread_local Cancellation* threadCancellation = nullptr;

} // namespace

void Cancellation::cancel() {
    // The stops registered with onCancel run here, on the cancelling thread; the waits wake by the token.
    source_.request_stop();
}

void Cancellation::onCancel(std::intptr_t key, std::function<void()> stop) {
    const std::lock_guard lock(mutex_);
    stops_.erase(key);
    stops_.emplace(key, std::make_unique<Stop>(source_.get_token(), std::move(stop)));
}

void Cancellation::withdrawStop(std::intptr_t key) {
    // A stop_callback's destructor waits for the stop when another thread is running it.
    std::unique_ptr<Stop> withdrawn;
    {
        const std::lock_guard lock(mutex_);
        if (const auto found = stops_.find(key); found != stops_.end()) {
            withdrawn = std::move(found->second);
            stops_.erase(found);
        }
    }
}

bool Cancellation::cancelled() const {
    return source_.stop_requested();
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
    changed_.wait(lock, source_.get_token(), done);
    return cancelled();
}

bool Cancellation::waitFor(std::chrono::milliseconds duration) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, source_.get_token(), duration, [] { return false; }) || cancelled();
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
