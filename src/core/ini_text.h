#pragma once

#include <map>
#include <string>
#include <string_view>

namespace survey {

/// The values of an INI text by "section/key", in the literal dialect of the settings files:
/// - lines end in LF or CR LF; a UTF-8 byte order mark at the start is skipped;
/// - a line that is blank, or whose first non-blank character is ';' or '#', is a comment;
/// - "[name]" starts the section "name" (blanks around the name and the brackets are dropped);
/// - "key=value" sets "section/key": the key is the text before the first '=', without surrounding blanks;
///   the value is the rest of the line, without leading and trailing blanks (space and tab). When what
///   remains begins and ends with a double quote, that one pair is removed and the text between them is the
///   value, blanks included. Nothing else in a value is special: ';', '#', ',', '=', quotes, '@' and
///   backslashes are kept as they are, and there are no escapes and no continuation lines.
/// Throws SettingsError naming `origin` and the line for any other line, a key outside a section, an empty
/// key, or a key given twice.
std::map<std::string, std::string> parseIniText(std::string_view text, const std::string& origin);

} // namespace survey
