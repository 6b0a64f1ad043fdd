#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace survey {

/// Takes a hidden figure window, built at the size of its image file, into the process-wide set of open
/// figures. The figure leaves the set and is
/// deleted when its window is closed (or when the figures are discarded).
QWidget* registerFigure(std::unique_ptr<QWidget> figure);

/// The open figures, in the order in which they were registered.
std::vector<QWidget*> openFigures();

/// Shows every open figure, each in its own window, and returns at once. `lastClosed` is called once, on
/// the GUI thread, when no figure window is shown any more; at once when no figure is open.
void showProfileMaps(std::function<void()> lastClosed);

/// Deletes every open figure without showing it; a run without windows calls this before it exits.
void discardProfileMaps();

} // namespace survey
