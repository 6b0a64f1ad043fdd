#pragma once

#include <chrono>
#include <vector>

#include "core/pause.h"

namespace survey::testing {

/// A pause that only records what it was asked to wait.
class RecordingPause final : public Pause {
public:
    std::vector<std::chrono::milliseconds> waits;
    void wait(std::chrono::milliseconds duration) override { waits.push_back(duration); }
};

} // namespace survey::testing
