/*
 * Checks that SystemRandomInts draws from an inclusive range, refuses a reversed one and repeats
 * its sequence for an equal seed.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/random_ints.h"

namespace survey {
namespace {

TEST(RandomInts, DrawsCoverTheInclusiveRangeOnly) {
    SystemRandomInts random;
    std::set<std::int64_t> seen;
    for (int i = 0; i < 2000; ++i)
        seen.insert(random.draw(45, 60));
    // 45 to 60 holds 16 values. With even draws, 2000 of them miss a given value with a chance of
    // (15/16)^2000, which is practically zero.
    EXPECT_EQ(seen.size(), 16u);
    EXPECT_EQ(*seen.begin(), 45);
    EXPECT_EQ(*seen.rbegin(), 60);
    EXPECT_THROW(random.draw(2, 1), std::invalid_argument);
}

TEST(RandomInts, SameSeedSameDraws) {
    SystemRandomInts a(7), b(7), c(8);
    std::vector<std::int64_t> fromA, fromB, fromC;
    for (int i = 0; i < 20; ++i) {
        fromA.push_back(a.draw(1, 1000));
        fromB.push_back(b.draw(1, 1000));
        fromC.push_back(c.draw(1, 1000));
    }
    EXPECT_EQ(fromA, fromB);
    EXPECT_NE(fromA, fromC);
}

} // namespace
} // namespace survey
