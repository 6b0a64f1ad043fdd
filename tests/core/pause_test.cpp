#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <numeric>
#include <optional>
#include <thread>
#include <vector>

#include "core/pause.h"
#include "support/recording_pause.h"

namespace survey {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

// The tries, the time each is handed and what was waited between them, against a pause that only records.
TEST(PauseWaitForAnswer, TriesAtOnceThenOnceAnIntervalUntilTheFirstAnswer) {
    struct Case {
        const char* what;
        milliseconds duration;
        int answersAtTry; // 0: never
        int tries;
        std::optional<long> answeredAfterS; // whole seconds, when answered
    };
    const Case cases[] = {
        {"at the first try", 30000ms, 1, 1, 0},
        {"at the fifth try", 30000ms, 5, 5, 4},
        {"never: tries until the time is up", 3500ms, 0, 4, std::nullopt},
        {"no time at all", 0ms, 1, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::RecordingPause pause;
        std::vector<milliseconds> handed;
        const auto answered = pause.waitForAnswer(c.duration, 1000ms, [&](milliseconds left) {
            handed.push_back(left);
            return static_cast<int>(handed.size()) == c.answersAtTry;
        });
        ASSERT_EQ(static_cast<int>(handed.size()), c.tries);
        for (std::size_t i = 0; i < handed.size(); ++i) {
            // Try i comes i intervals after the start; the tries themselves take a few milliseconds at most.
            EXPECT_LE(handed[i], c.duration - milliseconds(1000 * i));
            EXPECT_GT(handed[i], c.duration - milliseconds(1000 * i) - 50ms);
        }
        ASSERT_EQ(answered.has_value(), c.answeredAfterS.has_value());
        const milliseconds waited = std::accumulate(pause.waits.begin(), pause.waits.end(), 0ms);
        if (answered) {
            EXPECT_EQ(std::chrono::round<std::chrono::seconds>(*answered).count(), *c.answeredAfterS);
            EXPECT_GE(*answered, waited);
        } else if (c.tries > 0) {
            EXPECT_LE(waited, c.duration);
            EXPECT_GT(waited, c.duration - 50ms);
        }
    }
}

TEST(PauseWaitForAnswer, ATryLongerThanTheIntervalIsFollowedAtOnce) {
    testing::RecordingPause pause;
    int tries = 0;
    const auto answered = pause.waitForAnswer(5000ms, 100ms, [&](milliseconds) {
        if (++tries == 1)
            std::this_thread::sleep_for(150ms);
        return tries == 2;
    });
    EXPECT_EQ(tries, 2);
    EXPECT_TRUE(pause.waits.empty());
    ASSERT_TRUE(answered.has_value());
    EXPECT_GE(*answered, 150ms);
}

// The countdown shows the seconds left of the whole wait, not of the part between two tries, and a cancel
// ends the wait at once.
TEST(CancellablePauseTest, WaitForAnswerCountsDownTheWholeWaitAndStopsOnCancel) {
    Cancellation cancellation;
    std::vector<std::chrono::seconds> shown;
    CancellablePause pause(cancellation, [&](std::chrono::seconds left) { shown.push_back(left); });
    int tries = 0;
    const auto answered = pause.waitForAnswer(2200ms, 300ms, [&](milliseconds) { return ++tries == 4; });
    ASSERT_TRUE(answered.has_value());
    EXPECT_GE(*answered, 880ms);
    EXPECT_LT(*answered, 1500ms);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), 3s);
    for (const auto left : shown)
        EXPECT_GE(left, 2s) << "a countdown of the 300 ms parts";

    std::thread canceller([&] {
        std::this_thread::sleep_for(200ms);
        cancellation.cancel();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(pause.waitForAnswer(30s, 1000ms, [](milliseconds) { return false; }), ActionCancelled);
    canceller.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1000ms);
}

} // namespace
} // namespace survey
