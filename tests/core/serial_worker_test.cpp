/*
 * Checks the two task runners through the futures that post returns: SerialWorker for order,
 * completion at destruction and failures, WorkerThreads for running tasks side by side.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/serial_worker.h"
#include "core/worker_threads.h"

namespace survey {
namespace {

TEST(SerialWorker, RunsTasksInPostedOrderOffTheCallingThread) {
    std::vector<int> order; // touched by the worker only, read after the futures are ready
    std::vector<std::future<std::thread::id>> done;
    {
        // The block destroys the worker before any future is looked at, so the destructor has to
        // finish all 50 tasks.
        SerialWorker worker;
        for (int i = 0; i < 50; ++i)
            done.push_back(worker.post([&order, i] {
                if (i == 0) // a slow first task must not let later ones overtake it
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                order.push_back(i);
                return std::this_thread::get_id();
            }));
    }
    for (auto& task : done) {
        // A wait of zero only asks for the state, so a task that has not run fails here instead of
        // being waited for.
        ASSERT_EQ(task.wait_for(std::chrono::seconds(0)), std::future_status::ready)
            << "the destructor returned before a posted task ran";
        EXPECT_NE(task.get(), std::this_thread::get_id());
    }
    std::vector<int> expected(50);
    for (int i = 0; i < 50; ++i)
        expected[static_cast<std::size_t>(i)] = i;
    EXPECT_EQ(order, expected);
}

TEST(SerialWorker, AFailingTaskReachesItsFutureAndLaterTasksStillRun) {
    SerialWorker worker;
    auto failing = worker.post([]() -> int { throw std::runtime_error("cannot write the image 3.png"); });
    auto later = worker.post([] { return 4; });
    try {
        // get throws the task's exception again in this thread; the worker itself must live on to
        // run the later task.
        failing.get();
        ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "cannot write the image 3.png");
    }
    EXPECT_EQ(later.get(), 4);
}

// Two threads run two tasks at once: each waits here for the other to have started.
TEST(WorkerThreads, TwoThreadsRunTwoTasksAtOnce) {
    std::promise<void> firstStarted;
    std::promise<void> secondStarted;
    // Shared futures, so that each task can hold its own copy of the other's signal.
    std::shared_future<void> first = firstStarted.get_future().share();
    std::shared_future<void> second = secondStarted.get_future().share();
    // Declared after the promises its tasks refer to, so it is destroyed before them.
    WorkerThreads workers(2);
    auto a = workers.post([&firstStarted, second] {
        firstStarted.set_value();
        // With a single thread the first task would wait in vain; the limit of 10 s turns that
        // into a false result instead of a hang.
        return second.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    });
    auto b = workers.post([&secondStarted, first] {
        secondStarted.set_value();
        return first.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    });
    EXPECT_TRUE(a.get());
    EXPECT_TRUE(b.get());
}

} // namespace
} // namespace survey
