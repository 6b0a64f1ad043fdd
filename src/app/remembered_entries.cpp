#include "remembered_entries.h"

#include <algorithm>
#include <system_error>

#include "core/bounded_file.h"
#include "core/file_system.h"
#include "core/ini_text.h"
#include "core/settings.h"
#include "core/user_folders.h"
#include "core/utf8_path.h"

namespace survey {

namespace {

constexpr const char* section = "entries";

} // namespace

std::filesystem::path rememberedEntriesFile() {
    return userStateRoot() / "survey-form" / "entries.ini";
}

std::map<Entry, std::string> readRememberedEntries(const std::filesystem::path& file) {
    std::map<Entry, std::string> texts;
    try {
        // Under the bound of the settings files: the form writes a few lines here, and anything larger is not
        // its file.
        const std::string bytes = readBoundedFile(file, settingsFileLimit).bytes;
        const std::map<std::string, std::string> values = parseIniText(bytes, utf8FromPath(file));
        for (const Entry entry : rememberedEntries)
            if (const auto found = values.find(std::string(section) + "/" + std::string(entryName(entry)));
                found != values.end() && !found->second.empty())
                texts[entry] = found->second;
    } catch (const std::exception&) {
        // Nothing kept, or not in our form: the entries start empty, as on the first run.
        return {};
    }
    return texts;
}

void writeRememberedEntries(const std::filesystem::path& file, const std::map<Entry, std::string>& texts) {
    std::string bytes = "[" + std::string(section) + "]\n";
    for (const auto& [entry, text] : texts) {
        if (text.empty() ||
            std::find(rememberedEntries.begin(), rememberedEntries.end(), entry) == rememberedEntries.end())
            continue;
        // A line break would end the value early; an entry holds a single line, so it can only come from
        // pasted text, and is kept as a blank.
        std::string line = text;
        std::replace_if(
            line.begin(), line.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
        // Quoted, so blanks at either end stay; nothing inside a value is special to the reader.
        bytes += std::string(entryName(entry)) + "=\"" + line + "\"\n";
    }
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    writeFileAtomically(file, bytes, "the remembered entries " + utf8FromPath(file));
}

} // namespace survey
