#pragma once

#include <filesystem>
#include <ostream>

class QWidget;

namespace survey {

/// Where the form keeps its size and place between runs: survey-form/window.ini under $XDG_STATE_HOME
/// ($HOME/.local/state when that is unset or not an absolute path). Never the operator's settings file.
std::filesystem::path windowStateFile();

/// Gives `form` the size and place kept in `file`; without a usable file (missing, not a regular file, or
/// larger than settingsFileLimit) the form keeps its own.
void restoreFormGeometry(QWidget& form, const std::filesystem::path& file);

/// Keeps the form's size and place in `file`, creating its folder; a failure is only noted on `console`.
void saveFormGeometry(const QWidget& form, const std::filesystem::path& file, std::ostream& console);

} // namespace survey
