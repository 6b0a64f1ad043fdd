#pragma once

#include <filesystem>
#include <string>

namespace survey {

/// Refuses a customer name that would not name one folder directly inside the working folder:
/// an absolute name, a name with a path separator, "." or "..". Throws std::runtime_error.
void checkCustomerName(const std::string& name);

/// Creates the customer folder (relative to the working folder) when no entry of that name exists.
/// An existing entry is left as it is, whatever it is.
void ensureCustomerFolder(const std::string& name);

} // namespace survey
