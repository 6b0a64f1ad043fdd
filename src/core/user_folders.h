#pragma once

#include <filesystem>

namespace survey {

/// The folder under which programs keep the user's settings: $XDG_CONFIG_HOME (or ~/.config) on POSIX
/// systems, the roaming application data folder (%APPDATA%) on Windows.
std::filesystem::path userSettingsRoot();

} // namespace survey
