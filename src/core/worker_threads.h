#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace survey {

/// Background threads that run posted tasks, each task on whichever thread is free first; with one
/// thread, one after another in the order they were posted. The threads run at a lower priority than
/// normal ones: on a machine with fewer cores than busy threads, the thread that posts (drawing the next
/// figure, say) keeps its core. Destroying the workers waits until every task posted before has run.
class WorkerThreads {
public:
    /// Starts `threads` threads (at least one).
    explicit WorkerThreads(int threads);
    ~WorkerThreads();
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;

    /// Queues `task`. Its result, or the exception it throws, arrives through the returned future.
    template <typename Task> auto post(Task task) -> std::future<std::invoke_result_t<Task&>> {
        auto packaged = std::make_shared<std::packaged_task<std::invoke_result_t<Task&>()>>(std::move(task));
        auto result = packaged->get_future();
        enqueue([packaged] { (*packaged)(); });
        return result;
    }

private:
    void enqueue(std::function<void()> task);
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace survey
