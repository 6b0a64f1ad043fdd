#pragma once

#include <QColor>
#include <string_view>

namespace survey {

/// The RGB value of one of the X11 colour names the form uses ("light green", "dark green", "red",
/// "black"); case does not matter. Throws std::invalid_argument for any other name.
QColor x11Colour(std::string_view name);

} // namespace survey
