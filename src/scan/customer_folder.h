#pragma once

#include <filesystem>
#include <string>

#include "core/file_system.h"

namespace survey {

/// Readies the customer folder `name` (relative to the working folder) for a scan, before anything of the
/// scan is written: takes the customer's exclusive lock (CustomerFiles::lock, beside the folder), makes
/// sure the folder is a real folder of the user (created when missing; a link, a plain file or another user's
/// folder is refused) and removes the temporary files a killed scan of this customer left in the folder and
/// beside it: those of the scan's own outputs only (CustomerFiles::outputs), never another file that merely
/// has a temporary's shape. The scan holds the returned lock to its
/// end. Throws std::runtime_error, with the text "a Profile Scan of <name> is already running" when another
/// scan holds the lock.
ExclusiveLock prepareCustomerFolder(const std::string& name);

} // namespace survey
