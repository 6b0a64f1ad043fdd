#pragma once

#include <QImage>

#include <future>
#include <map>
#include <optional>
#include <string>

#include "core/worker_threads.h"
#include "report/pdf_image.h"

namespace survey {

/// The figures that the maps step hands to the report in memory, so the report need not decode the image
/// files again. Each figure is compressed for the report on a background thread as soon as it arrives.
class ReportFigures {
public:
    /// Starts compressing the figure saved as `file` ("1.png" to "4.png"); a later figure of the same
    /// name replaces it. Call from one thread.
    void add(const std::string& file, QImage image);

    /// The compressed figure of that name, waiting for it, or nothing when none was handed over.
    /// Each figure can be taken once; it is freed here. Rethrows a failure of its compression.
    std::optional<FlateImage> take(const std::string& file);

private:
    std::map<std::string, std::future<FlateImage>> pending_;
    // Two, so that a figure need not wait for the compression of the one before.
    WorkerThreads workers_{2};
};

} // namespace survey
