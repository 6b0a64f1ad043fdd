#include "customer_folder.h"

#include <stdexcept>
#include <utility>

namespace survey {

void checkCustomerName(const std::string& name) {
    if (name == "." || name == "..")
        throw std::runtime_error("Customer Name '" + name + "' cannot be used as a folder name");
    if (name.find('/') != std::string::npos || name.find('\0') != std::string::npos)
        throw std::runtime_error("Customer Name '" + name +
                                 "' contains '/'; it must name a single folder in the working folder");
}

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
