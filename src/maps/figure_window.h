#pragma once

#include <QString>

#include <filesystem>
#include <string>

class QWidget;

namespace survey {

/// The title of a figure window: its number, its name and the customer, e.g.
/// "Figure 1 – Earth Depth Profile – Acme".
QString figureWindowTitle(int number, const QString& name, const std::string& customer);

/// The file name a figure's save dialog offers first, in the customer folder: "Acme/Acme-map-1.png".
QString figureSaveName(const std::filesystem::path& customerFolder, const std::string& customer, int number);

/// Makes `file` the name that the figure's save dialog offers first; without one it offers the window title
/// in the working folder.
void setFigureSaveName(QWidget& figure, const QString& file);

/// Gives a figure window the desktop's habits: Esc or Ctrl+W closes it, and its context menu and Ctrl+S
/// save it, at its image file's pixel size, as PNG, SVG or PDF under a name the operator chooses.
void equipFigureWindow(QWidget& figure);

} // namespace survey
