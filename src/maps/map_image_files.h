#pragma once

#include <QImage>

#include <array>
#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "core/serial_worker.h"
#include "core/worker_threads.h"
#include "survey/customer_files.h"

namespace survey {

/// Saves the four map images of a customer's folder (CustomerFiles::image) while they are still coming: each
/// image is encoded as soon as it is handed over, on whichever of the writer's two encoding threads is free,
/// and the files are written on another, in their own order, each once every image before it has come, and
/// none after one that failed. A failure so leaves what saving one by one would have left. Destroying the
/// writer waits for what it has begun.
class MapImageFiles {
public:
    explicit MapImageFiles(CustomerFiles files);

    /// Takes the image of the file `name` (CustomerFiles::imageName) and returns at once; any thread may hand
    /// images over, one at a time. Throws, as `finish` does, once a file written before has failed.
    void add(const std::string& name, QImage image);

    /// Waits until every file that can be written is written; throws std::runtime_error naming the first
    /// file that could not be. Call once, when every image has been handed over.
    void finish();

private:
    CustomerFiles files_;
    std::array<std::shared_future<std::string>, CustomerFiles::imageCount> encoded_;
    std::vector<std::future<void>> written_;
    std::size_t nextToWrite_ = 0;
    std::shared_ptr<std::atomic<bool>> failed_ = std::make_shared<std::atomic<bool>>(false);
    // Last, so that their threads end before the results they fill go.
    SerialWorker writer_;
    // Two, so that an image need not wait for the one before: one takes about as long to encode as the
    // next one takes to draw.
    WorkerThreads encoders_{2};
};

} // namespace survey
