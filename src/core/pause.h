#pragma once

#include <chrono>
#include <functional>

#include "core/cancellation.h"

namespace survey {

/// A fixed wait. Front ends decide what happens around it (a window keeps painting).
class Pause {
public:
    virtual ~Pause() = default;
    virtual void wait(std::chrono::milliseconds duration) = 0;
};

/// Blocks the calling thread for the whole duration.
class SleepPause final : public Pause {
public:
    void wait(std::chrono::milliseconds duration) override;
};

/// Blocks the calling thread for the duration unless the action is cancelled first, which ends the wait at
/// once with ActionCancelled. Once a second it tells `countdown` the whole seconds left.
class CancellablePause final : public Pause {
public:
    explicit CancellablePause(Cancellation& cancellation,
                              std::function<void(std::chrono::seconds left)> countdown = {});
    void wait(std::chrono::milliseconds duration) override;

private:
    Cancellation& cancellation_;
    std::function<void(std::chrono::seconds)> countdown_;
};

} // namespace survey
