#pragma once

#include <QFont>

#include <optional>
#include <string>
#include <string_view>

namespace survey {

/// The installed font a report sets a core family in when its texts go beyond Latin-1: a serif face for
/// "Times", a sans face for "Arial" and "Helvetica", a fixed-pitch face for "Courier", each naming one
/// face per script (Latin, Greek and Cyrillic in the faces metric-compatible with the core fonts; Arabic,
/// Hebrew, Devanagari, Tamil, Chinese and more in the matching Noto faces, or the system's on Windows),
/// and any other installed font after them. Style "B" is bold, "I" italic; size in points.
QFont embeddedReportFont(const std::string& family, const std::string& style, double sizePt);

/// The English name of the script of a character, as Unicode names it: "Arabic", "Devanagari",
/// "Khitan Small Script"; "Common" for punctuation and digits shared by scripts.
std::string scriptName(char32_t code);

/// The first character of UTF-8 `text` that no installed font can draw in the report, described as
/// "U+18B00, a character of the Khitan Small Script script", or no value when all can. Latin-1 characters
/// always can: the core fonts draw them. Format characters (joiners, direction marks) draw nothing and always
/// can. Needs a QGuiApplication.
std::optional<std::string> undrawableCharacter(std::string_view text);

} // namespace survey
