#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace survey {

/// The owner-only judgement of accessByOthers on a file's owner and access list (a null list is open to
/// everyone); `fileText` names the file in the advice.
std::optional<std::string> accessListByOthers(PSID owner, const ACL* dacl, const std::string& fileText);

} // namespace survey
