#include "customer_folder.h"
#include "survey/customer_files.h"

#include <stdexcept>
#include <utility>

namespace survey {

ExclusiveLock prepareCustomerFolder(const std::string& name) {
    const CustomerFiles files(name);
    std::optional<ExclusiveLock> lock = ExclusiveLock::tryTake(files.lock());
    if (!lock)
        throw std::runtime_error("a Profile Scan of " + name + " is already running");
    ensureOwnFolder(files.folder(), "the customer folder '" + name + "'");
    for (const auto& [folder, output] : files.outputs())
        removeStaleTemporaries(folder, output);
    return std::move(*lock);
}

} // namespace survey
