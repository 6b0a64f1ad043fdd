#include "customer_folder.h"

#include <stdexcept>
#include <system_error>

namespace survey {

void checkCustomerName(const std::string& name) {
    if (name == "." || name == "..")
        throw std::runtime_error("Customer Name '" + name + "' cannot be used as a folder name");
    if (name.find('/') != std::string::npos || name.find('\0') != std::string::npos)
        throw std::runtime_error("Customer Name '" + name +
                                 "' contains '/'; it must name a single folder in the working folder");
}

void ensureCustomerFolder(const std::string& name) {
    const std::filesystem::path folder(name);
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(folder, ec)))
        return;
    std::filesystem::create_directories(folder, ec);
    if (ec)
        throw std::runtime_error("cannot create the customer folder '" + name + "': " + ec.message());
}

} // namespace survey
