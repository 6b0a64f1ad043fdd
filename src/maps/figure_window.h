#pragma once

#include <QString>

#include <string>

class QWidget;

namespace survey {

/// The title of a figure window: its number, its name and the customer, e.g.
/// "Figure 1 – Earth Depth Profile – Acme".
QString figureWindowTitle(int number, const QString& name, const std::string& customer);

/// Gives a figure window the desktop's habits: Esc or Ctrl+W closes it, and its context menu and Ctrl+S
/// save it as PNG, SVG or PDF under a name the operator chooses.
void equipFigureWindow(QWidget& figure);

} // namespace survey
