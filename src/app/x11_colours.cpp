/*
 * Turns a colour name into its RGB value by a search of a small fixed table, whatever the case of
 * the name.
 */
#include "x11_colours.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <stdexcept>
#include <string>

namespace survey {

QColor x11Colour(std::string_view name) {
    struct Named {
        std::string_view name;
        QColor colour;
    };
    // Names stay in lower case here, since they are compared with a lowered copy: "Red" becomes
    // "red" and gives 255, 0, 0.
    static const std::array<Named, 5> table{{
        {"light green", QColor(144, 238, 144)},
        {"light pink", QColor(255, 182, 193)},
        {"dark green", QColor(0, 100, 0)},
        {"red", QColor(255, 0, 0)},
        {"black", QColor(0, 0, 0)},
    }};
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const auto& entry : table)
        if (entry.name == lower)
            return entry.colour;
    throw std::invalid_argument("unknown colour name: " + std::string(name));
}

} // namespace survey
