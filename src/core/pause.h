#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "core/cancellation.h"

namespace survey {

/// A wait. Front ends decide what happens around it (a window keeps painting).
class Pause {
public:
    virtual ~Pause() = default;
    /// Waits the whole `duration`.
    virtual void wait(std::chrono::milliseconds duration) = 0;
    /// Waits at most `duration` for `answered`: tries it at once and then every `interval` from the start
    /// of the try before (at once after a try that took longer), handing it the time left, until a try
    /// returns true or the time is up. The time between tries is waited through waitPart. Returns the time
    /// from the start to the end of the try that returned true; none when `duration` passed without one
    /// (a `duration` of zero makes no try). The time counts what the tries took and what was waited.
    std::optional<std::chrono::milliseconds>
    waitForAnswer(std::chrono::milliseconds duration, std::chrono::milliseconds interval,
                  const std::function<bool(std::chrono::milliseconds left)>& answered);

protected:
    /// Waits `part` of a wait that has `whole` left in all. By default the same as wait(part).
    virtual void waitPart(std::chrono::milliseconds part, std::chrono::milliseconds whole);
};

/// Blocks the calling thread for the whole duration.
class SleepPause final : public Pause {
public:
    void wait(std::chrono::milliseconds duration) override;
};

/// Blocks the calling thread for the duration unless the action is cancelled first, which ends the wait at
/// once with ActionCancelled. Once a second it tells `countdown` the whole seconds left; in a
/// waitForAnswer, the seconds left of the whole wait.
class CancellablePause final : public Pause {
public:
    explicit CancellablePause(Cancellation& cancellation,
                              std::function<void(std::chrono::seconds left)> countdown = {});
    void wait(std::chrono::milliseconds duration) override;

protected:
    void waitPart(std::chrono::milliseconds part, std::chrono::milliseconds whole) override;

private:
    Cancellation& cancellation_;
    std::function<void(std::chrono::seconds)> countdown_;
};

} // namespace survey
