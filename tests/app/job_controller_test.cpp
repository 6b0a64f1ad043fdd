// The window's jobs by identity: the end of one names it and touches no other.
#include <gtest/gtest.h>

#include <QTest>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/job_controller.h"

namespace survey {
namespace {

using namespace std::chrono_literals;
using JobId = JobController::JobId;

// Starts jobs on a controller and records each reported end as a pair of job id and cancelled
// flag, which shows which job ended and how. The tests wait with QTest::qWaitFor, which keeps
// handling Qt events, until the expected number of ends is there. Jobs that pause for 30 s stand
// for work still running, since no wait here lasts over 5 s.
TEST(JobController, AnEarlierJobsEndNamesItAndLeavesALaterOneRunning) {
    std::vector<std::pair<JobId, bool>> ended; // the job, and whether it was cancelled
    JobController::Events events;
    events.ended = [&ended](JobId job, const JobEnd& end) { ended.emplace_back(job, end.cancelled); };
    // Held by pointer so the test can destroy it midway, while `ended`, which the handler writes
    // to, still exists.
    auto controller = std::make_unique<JobController>(std::move(events));

    const JobId first = controller->start("First", {}, [](JobServices& job) {
        job.pause.wait(100ms);
        return ActionOutcome{"first done", {}, false, {}};
    });
    const JobId second = controller->start("Second", {}, [](JobServices& job) {
        job.pause.wait(30s);
        return ActionOutcome{"second done", {}, false, {}};
    });
    // An ASSERT, because the next line reads ended[0], which does not exist if no end came in
    // time.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.size() == std::size_t{1}; }, 5000));
    EXPECT_EQ(ended[0], std::make_pair(first, false));
    EXPECT_TRUE(controller->running());
    EXPECT_EQ(controller->newestWorking(), second);
    EXPECT_FALSE(controller->cancelRequested(second));

    // Going away, the controller cancels what still runs and waits for it; no end is heard after it.
    controller.reset();
    // Handles events a little longer, so that an end still queued from the destruction would be
    // counted below.
    QTest::qWait(50);
    EXPECT_EQ(ended.size(), 1u);
}

TEST(JobController, AJobBesideTheFormIsNeverTheWorkingOneAndStopsWithTheWorkingOnes) {
    std::vector<std::pair<JobId, bool>> ended; // the job, and whether it was cancelled
    JobController::Events events;
    events.ended = [&ended](JobId job, const JobEnd& end) { ended.emplace_back(job, end.cancelled); };
    JobController controller(std::move(events));
    const auto waitLong = [](JobServices& job) {
        job.pause.wait(30s);
        return ActionOutcome{"done", {}, false, {}};
    };

    const JobId beside = controller.start("Beside", {}, waitLong, {}, JobController::Place::besideForm);
    EXPECT_TRUE(controller.running());
    // The job runs, yet its place keeps it from being the newest working one.
    EXPECT_EQ(controller.newestWorking(), std::nullopt);
    const JobId working = controller.start("Working", {}, waitLong);
    EXPECT_EQ(controller.newestWorking(), working);

    controller.cancel(working);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.size() == 1; }, 5000));
    EXPECT_EQ(ended[0], std::make_pair(working, true));
    EXPECT_FALSE(controller.cancelRequested(beside)) << "cancelling the working job cancelled the other";

    // Only the job beside the form is left, so the second end must come from this call reaching it
    // too.
    controller.cancelWorking();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.size() == 2; }, 5000));
    EXPECT_EQ(ended[1], std::make_pair(beside, true));
    EXPECT_FALSE(controller.running());
}

} // namespace
} // namespace survey
