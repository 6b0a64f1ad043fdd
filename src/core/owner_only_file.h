#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace survey {

/// Nothing when only the owner of `file` can reach it; otherwise how others can, with the command that
/// restricts it. On POSIX systems that means no permission bit for group or others. On Windows it means
/// an access list whose allowing entries name only the owner, SYSTEM and the Administrators group (as
/// OpenSSH asks of key files); an entry of a kind that cannot be judged counts as access by others.
/// Throws std::runtime_error when the file's protection cannot be read.
std::optional<std::string> accessByOthers(const std::filesystem::path& file);

} // namespace survey
