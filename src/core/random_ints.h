#pragma once

#include <cstdint>
#include <optional>
#include <random>

namespace survey {

/// Source of uniform whole numbers from inclusive ranges.
class RandomInts {
public:
    virtual ~RandomInts() = default;
    /// A uniform draw from [low, high], both ends included. Requires low <= high.
    virtual std::int64_t draw(std::int64_t low, std::int64_t high) = 0;
};

/// Draws from a Mersenne Twister seeded from the system, or from `seed` for a reproducible run.
class SystemRandomInts final : public RandomInts {
public:
    explicit SystemRandomInts(std::optional<std::uint64_t> seed = std::nullopt);
    std::int64_t draw(std::int64_t low, std::int64_t high) override;

private:
    std::mt19937_64 engine_;
};

} // namespace survey
