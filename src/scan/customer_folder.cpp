#include "customer_folder.h"

#include <stdexcept>
#include <utility>

namespace survey {

ExclusiveLock prepareCustomerFolder(const std::string& name) {
    std::optional<ExclusiveLock> lock = ExclusiveLock::tryTake(lockFilePath({}, name));
    if (!lock)
        throw std::runtime_error("a Profile Scan of " + name + " is already running");
    ensureOwnFolder(name, "the customer folder '" + name + "'");
    removeStaleTemporaries(name);
    removeStaleTemporaries(".", name + ".zip");
    return std::move(*lock);
}

} // namespace survey
