#pragma once

#include <chrono>
#include <functional>

#include "core/pause.h"

namespace survey {

/// A wait that keeps every window painting: the event loop runs until the time is up. Keys and clicks
/// are the input gate's to drop. Once a second it tells `countdown` the whole seconds left.
class EventLoopPause final : public Pause {
public:
    explicit EventLoopPause(std::function<void(std::chrono::seconds left)> countdown = {});
    void wait(std::chrono::milliseconds duration) override;

private:
    std::function<void(std::chrono::seconds)> countdown_;
};

} // namespace survey
