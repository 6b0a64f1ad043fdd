#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <stop_token>

namespace survey {

/// Ends an action the operator cancelled, at the first point where it may stop.
class ActionCancelled : public std::runtime_error {
public:
    ActionCancelled() : std::runtime_error("cancelled") {}
};

/// The operator's request to stop one running action, shared between the thread that asks and the thread
/// that runs the action: a std::stop_source with the waits an action needs. The running side looks at it
/// where it may stop, or waits on it.
class Cancellation {
public:
    /// The token of this cancellation, for what takes a std::stop_token.
    std::stop_token token() const { return source_.get_token(); }
    /// Asks the action to stop; wakes every wait on this cancellation.
    void cancel();
    /// True once cancel has been called.
    bool cancelled() const;
    /// Throws ActionCancelled once cancel has been called.
    void stopIfCancelled() const;
    /// Wakes the waits so that they look at their conditions again.
    void wake();
    /// Waits until `done` holds or the action is cancelled, whichever comes first; true when cancelled.
    /// `done` is looked at whenever `wake` is called.
    bool waitUntil(const std::function<bool()>& done);
    /// Waits for `duration` or until the action is cancelled; true when cancelled.
    bool waitFor(std::chrono::milliseconds duration);
    /// Has `stop` called on cancel (at once when already cancelled), on the cancelling thread, until
    /// withdrawStop(key). For what a wait cannot see from inside (a network socket to shut down).
    void onCancel(std::intptr_t key, std::function<void()> stop);
    /// Withdraws the stop under `key`; once it returns, that stop is not running and will not run.
    void withdrawStop(std::intptr_t key);

private:
    using Stop = std::stop_callback<std::function<void()>>;

    std::stop_source source_;
    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    std::map<std::intptr_t, std::unique_ptr<Stop>> stops_;
};

/// Makes `cancellation` the one of the calling thread while it lives, so that what runs deep inside an
/// action (a network transfer) can stop without being handed it.
class CancellationScope {
public:
    explicit CancellationScope(Cancellation& cancellation);
    ~CancellationScope();
    CancellationScope(const CancellationScope&) = delete;
    CancellationScope& operator=(const CancellationScope&) = delete;

private:
    Cancellation* previous_;
};

/// The calling thread's cancellation, or null when it runs no cancellable action.
Cancellation* currentCancellation();

} // namespace survey
