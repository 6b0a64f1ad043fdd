/*
 * Keeps one future per figure name: add queues deflateImage on a worker thread, and take removes
 * the future before waiting for its result.
 */
#include "report_figures.h"

namespace survey {

void ReportFigures::add(const std::string& file, QImage image) {
    pending_[file] = workers_.post([image = std::move(image)] { return deflateImage(image); });
}

std::optional<FlateImage> ReportFigures::take(const std::string& file) {
    const auto found = pending_.find(file);
    if (found == pending_.end())
        return std::nullopt;
    std::future<FlateImage> figure = std::move(found->second);
    // Erased before get, so a figure whose compression threw is gone too.
    pending_.erase(found);
    return figure.get();
}

} // namespace survey
