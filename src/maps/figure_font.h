#pragma once

#include <future>

class QFont;

namespace survey {

/// The font of the figures' texts, at a pixel size so that images come out the same on every screen.
QFont figureFont(int pixelSize);

/// Looks the figures' font up on a background thread, so that the first text of the maps does not wait
/// for the system's font list to be read (about 10 ms on a cold start). Drawing text is the same with or
/// without it. Waits for the thread when destroyed; needs a running Qt GUI application.
class FigureFontPreload {
public:
    FigureFontPreload();
    ~FigureFontPreload();
    FigureFontPreload(const FigureFontPreload&) = delete;
    FigureFontPreload& operator=(const FigureFontPreload&) = delete;

private:
    std::future<void> done_;
};

} // namespace survey
