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

/// Nothing when `file` (followed through a link) belongs to the user running the program; otherwise whom it
/// belongs to. On Windows, where the access list decides, always nothing.
/// Throws std::runtime_error when the file's owner cannot be read.
std::optional<std::string> notOwnedByReader(const std::filesystem::path& file);

/// Nothing when only the user running the program, or the administrator, can change `file` (followed
/// through a link): it belongs to one of them and has no write permission for group or others. Otherwise
/// how others can change it, naming the mode or the owner, with the command that mends it (as ssh asks of
/// its configuration). On Windows always nothing: the settings live in the user's own profile.
/// Throws std::runtime_error when the file's owner and mode cannot be read.
std::optional<std::string> changeableByOthers(const std::filesystem::path& file);

} // namespace survey
