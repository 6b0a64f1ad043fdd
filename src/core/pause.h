#pragma once

#include <chrono>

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

} // namespace survey
