#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <string>

#include "survey/form_view.h"

namespace survey {

/// The entries whose text the form keeps between runs: Surveyor Name, From Email id, To Email id and
/// Location Name. Never the pass code.
inline constexpr std::array<Entry, 4> rememberedEntries{Entry::surveyorName, Entry::senderAddress,
                                                        Entry::recipientAddress, Entry::locationName};

/// Where the form keeps them: survey-form/entries.ini in the user's state folder.
std::filesystem::path rememberedEntriesFile();

/// The texts kept in `file`, by entry; only the remembered entries, and none when the file is missing, is
/// larger than a settings file may be (settingsFileLimit), or cannot be read as the form writes it.
std::map<Entry, std::string> readRememberedEntries(const std::filesystem::path& file);

/// Keeps the texts of the remembered entries in `file` (an empty or missing text keeps nothing for its
/// entry), replacing the file as a whole and creating its folder. Throws std::runtime_error naming the file
/// when it cannot be written.
void writeRememberedEntries(const std::filesystem::path& file, const std::map<Entry, std::string>& texts);

} // namespace survey
