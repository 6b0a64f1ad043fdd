#pragma once

#include <string>

namespace survey {

/// Chooses Qt's offscreen platform for a run without a window; call before the application object is
/// built. On Windows it also points the offscreen font database at the system's font folder, since that
/// platform otherwise looks only in Qt's own (absent) fonts folder and draws no text.
void selectHeadlessPlatform();

/// Qt's start-up looks for a sandbox marker in the runtime folder; without XDG_RUNTIME_DIR it warns and
/// makes a fallback folder in the temporary folder, or at the root of the file system when TMPDIR names no
/// folder. Throws EnvironmentError, naming TMPDIR, in that last case; call before the application object is
/// built. Nothing of this on Windows.
void requireRuntimeFolderPlace();

/// A run without a window has no use for Qt's fallback runtime folder: while XDG_RUNTIME_DIR is unset, an
/// empty private folder in the user's temporary folder stands in for the object's lifetime. It is removed
/// when the object goes and when the program is ended by SIGTERM, SIGINT or SIGHUP (which then end it as
/// they would have). Nothing of this on Windows.
class StandInRuntimeFolder {
public:
    /// Makes the folder when XDG_RUNTIME_DIR is unset or empty. Throws EnvironmentError, naming the cause,
    /// when the temporary folder (TMPDIR, else /tmp) is not a folder or the private folder cannot be made.
    StandInRuntimeFolder();
    ~StandInRuntimeFolder();
    StandInRuntimeFolder(const StandInRuntimeFolder&) = delete;
    StandInRuntimeFolder& operator=(const StandInRuntimeFolder&) = delete;

private:
    std::string folder_;
};

} // namespace survey
