#pragma once

#include <filesystem>

namespace survey {

/// The folder under which programs keep the user's settings: $XDG_CONFIG_HOME (or ~/.config) on POSIX
/// systems, the roaming application data folder (%APPDATA%) on Windows.
std::filesystem::path userSettingsRoot();

/// The folder under which programs keep state of the user's that is no setting and must outlive a run:
/// $XDG_STATE_HOME when it is an absolute path, else ~/.local/state, on POSIX systems; the local application
/// data folder (%LOCALAPPDATA%) on Windows.
std::filesystem::path userStateRoot();

} // namespace survey
