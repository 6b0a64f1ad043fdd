/*
 * Runs queued tasks one at a time, in order, on a single thread; the destructor blocks until the
 * tasks already queued have run.
 */
#include "serial_worker.h"

#include "core/thread_priority.h"

namespace survey {

SerialWorker::SerialWorker() : thread_([this] { run(); }) {}

SerialWorker::~SerialWorker() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void SerialWorker::enqueue(std::function<void()> task) {
    {
        const std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void SerialWorker::run() {
    lowerThisThreadsPriority();
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            // Waking with an empty queue means stopping; while tasks remain, they run first.
            if (tasks_.empty())
                return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        // Runs without the lock, so others can enqueue meanwhile.
        task(); // a packaged task keeps its exception for its future
    }
}

} // namespace survey
