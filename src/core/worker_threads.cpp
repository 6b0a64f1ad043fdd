/*
 * Runs queued tasks on a fixed set of threads that share one queue and a stop flag, both guarded
 * by one mutex. The destructor sets the flag, wakes every thread and joins them all.
 */
#include "worker_threads.h"

#include <algorithm>

#include "core/thread_priority.h"

namespace survey {

WorkerThreads::WorkerThreads(int threads) {
    threads_.reserve(static_cast<std::size_t>(std::max(threads, 1)));
    for (int i = 0; i < std::max(threads, 1); ++i)
        threads_.emplace_back([this] { run(); });
}

WorkerThreads::~WorkerThreads() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

void WorkerThreads::enqueue(std::function<void()> task) {
    {
        const std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void WorkerThreads::run() {
    lowerThisThreadsPriority();
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            // Stopping alone does not end the loop: a thread leaves only once the queue is empty,
            // so tasks queued earlier still run.
            if (tasks_.empty())
                return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task(); // a packaged task keeps its exception for its future
    }
}

} // namespace survey
