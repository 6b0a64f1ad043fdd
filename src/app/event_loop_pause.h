#pragma once

#include "core/pause.h"

namespace survey {

/// A wait that keeps the windows painting but holds back keys and clicks until the action ends.
class EventLoopPause final : public Pause {
public:
    void wait(std::chrono::milliseconds duration) override;
};

} // namespace survey
