/*
 * Draws whole numbers from one engine whose state moves on with each draw, so a repeatable run
 * needs the same order of draws as well as the same seed.
 */
#include "random_ints.h"

#include <stdexcept>

namespace survey {

namespace {

std::mt19937_64 seededEngine(std::optional<std::uint64_t> seed) {
    if (seed)
        return std::mt19937_64(*seed);
    std::random_device device;
    std::seed_seq sequence{device(), device(), device(), device()};
    return std::mt19937_64(sequence);
}

} // namespace

SystemRandomInts::SystemRandomInts(std::optional<std::uint64_t> seed) : engine_(seededEngine(seed)) {}

std::int64_t SystemRandomInts::draw(std::int64_t low, std::int64_t high) {
    // The standard distribution has undefined behaviour when low exceeds high.
    if (low > high)
        throw std::invalid_argument("empty range for a random draw");
    return std::uniform_int_distribution<std::int64_t>(low, high)(engine_);
}

} // namespace survey
