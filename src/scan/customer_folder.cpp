#include "customer_folder.h"
#include "core/utf8_path.h"

#include <stdexcept>
#include <utility>
#include <vector>

namespace survey {

namespace {

/// The files a scan writes in the customer folder `name`: only temporaries of these are the scan's own.
std::vector<std::string> scanOutputNames(const std::string& name) {
    return {name + ".csv", "1.png", "2.png", "3.png", "4.png", name + ".pdf"};
}

} // namespace

ExclusiveLock prepareCustomerFolder(const std::string& name) {
    std::optional<ExclusiveLock> lock = ExclusiveLock::tryTake(lockFilePath({}, name));
    if (!lock)
        throw std::runtime_error("a Profile Scan of " + name + " is already running");
    ensureOwnFolder(pathFromUtf8(name), "the customer folder '" + name + "'");
    for (const std::string& output : scanOutputNames(name))
        removeStaleTemporaries(pathFromUtf8(name), output);
    removeStaleTemporaries(".", name + ".zip");
    return std::move(*lock);
}

} // namespace survey
