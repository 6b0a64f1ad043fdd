#include "customer_folder.h"
#include "core/utf8_path.h"

#include <stdexcept>
#include <utility>

namespace survey {

ExclusiveLock prepareCustomerFolder(const std::string& name) {
    std::optional<ExclusiveLock> lock = ExclusiveLock::tryTake(lockFilePath({}, name));
    if (!lock)
        throw std::runtime_error("a Profile Scan of " + name + " is already running");
    ensureOwnFolder(pathFromUtf8(name), "the customer folder '" + name + "'");
    removeStaleTemporaries(pathFromUtf8(name));
    removeStaleTemporaries(".", name + ".zip");
    return std::move(*lock);
}

} // namespace survey
