#pragma once

#include "core/worker_threads.h"

namespace survey {

/// One background thread that runs posted tasks one after another, in the order they were posted, at the
/// lower priority of WorkerThreads. Destroying the worker waits until every task posted before has run.
class SerialWorker : public WorkerThreads {
public:
    SerialWorker() : WorkerThreads(1) {}
};

} // namespace survey
