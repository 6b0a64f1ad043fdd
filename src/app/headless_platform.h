#pragma once

namespace survey {

/// Chooses Qt's offscreen platform for a run without a window; call before the application object is
/// built. On Windows it also points the offscreen font database at the system's font folder, since that
/// platform otherwise looks only in Qt's own (absent) fonts folder and draws no text.
void selectHeadlessPlatform();

} // namespace survey
