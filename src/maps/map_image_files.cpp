/*
 * Turns images that arrive in any order into files written in number order. Each add starts one
 * encoding and then queues the writes that have become possible; errors travel through the futures
 * and surface in finish.
 */
#include "map_image_files.h"

#include <stdexcept>
#include <utility>

#include "maps/png_file.h"

namespace survey {

namespace {

// From 0 for the first image.
std::size_t imageIndex(const std::string& name) {
    for (int number = 1; number <= CustomerFiles::imageCount; ++number)
        if (name == CustomerFiles::imageName(number))
            return static_cast<std::size_t>(number - 1);
    throw std::invalid_argument("map images: no map is saved as " + name);
}

} // namespace

MapImageFiles::MapImageFiles(CustomerFiles files) : files_(std::move(files)) {}

void MapImageFiles::add(const std::string& name, QImage image) {
    if (*failed_)
        finish();
    const std::size_t k = imageIndex(name);
    encoded_[k] = encoders_.post([image = std::move(image)] { return rgbaPng(image); }).share();
    // If image 2 comes first, nothing is queued, as slot 0 is still empty; when image 1 comes,
    // both writes are queued, 1 before 2.
    for (; nextToWrite_ < encoded_.size() && encoded_[nextToWrite_].valid(); ++nextToWrite_)
        written_.push_back(
            writer_.post([png = encoded_[nextToWrite_],
                          file = files_.image(static_cast<int>(nextToWrite_) + 1), failed = failed_] {
                if (*failed)
                    return;
                try {
                    writePngFile(png, file);
                } catch (...) {
                    *failed = true;
                    throw;
                }
            }));
}

void MapImageFiles::finish() {
    // The list is emptied first, so a rethrown failure leaves no used-up future behind for a later
    // call.
    for (std::future<void>& file : std::exchange(written_, {}))
        file.get();
}

} // namespace survey
