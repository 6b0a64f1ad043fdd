#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "app/remembered_entries.h"
#include "core/settings.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace survey {
namespace {

TEST(RememberedEntries, TextsComeBackAsTypedAndThePassCodeIsNeverWritten) {
    testing::TempDir dir;
    // The folder does not exist yet: the first write makes it.
    const std::filesystem::path file = dir.path() / "state" / "survey-form" / "entries.ini";
    // The values hold characters an INI reader could cut at or trim: outer blanks, quotes, ';',
    // '#', '=', a backslash and a non-ASCII dash.
    const std::map<Entry, std::string> typed{
        {Entry::surveyorName, "  Dev; \"Raman\", Jr. # lead  "},
        {Entry::senderAddress, "\"crew\"@example.com"},
        {Entry::recipientAddress, "a=b@example.com, c@example.com"},
        {Entry::locationName, "Chennai – Marina \\ Beach"},
        {Entry::passCode, "secret pass"},
        {Entry::customerName, "Acme"},
    };
    writeRememberedEntries(file, typed);
    std::map<Entry, std::string> expected = typed;
    // Six entries go in and four come back: the pass code and the customer name are left out by
    // the writer.
    expected.erase(Entry::passCode);
    expected.erase(Entry::customerName);
    EXPECT_EQ(readRememberedEntries(file), expected);
    // A reader that skipped a stored entry would pass the comparison above, so the bytes on disk
    // are searched as well.
    const std::string bytes = testing::readFile(file);
    EXPECT_EQ(bytes.find("secret"), std::string::npos) << bytes;
    EXPECT_EQ(bytes.find("Acme"), std::string::npos) << bytes;

    // An emptied entry is forgotten, and the file is replaced as a whole.
    writeRememberedEntries(file, {{Entry::surveyorName, ""}, {Entry::locationName, "Adyar"}});
    // The sender and recipient stored by the first write are gone too, since the second map does
    // not name them: nothing is merged from the earlier file.
    EXPECT_EQ(readRememberedEntries(file), (std::map<Entry, std::string>{{Entry::locationName, "Adyar"}}));
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
        EXPECT_EQ(entry.path().filename(), "entries.ini") << "a temporary was left behind";
}

TEST(RememberedEntries, AMissingOrForeignFileRemembersNothing) {
    testing::TempDir dir;
    EXPECT_TRUE(readRememberedEntries(dir.path() / "missing.ini").empty());
    std::ofstream(dir.path() / "broken.ini") << "surveyorName=outside a section\n";
    EXPECT_TRUE(readRememberedEntries(dir.path() / "broken.ini").empty());
    std::filesystem::create_directory(dir.path() / "folder.ini");
    EXPECT_TRUE(readRememberedEntries(dir.path() / "folder.ini").empty());
    EXPECT_THROW(writeRememberedEntries(dir.path() / "folder.ini", {{Entry::locationName, "x"}}),
                 std::runtime_error);

    // A file larger than a settings file may be is not read: a valid one just over the bound is not taken.
    std::string large = "[entries]\nlocationName=Adyar\n";
    large += "; " + std::string(settingsFileLimit, 'x') + "\n";
    std::ofstream(dir.path() / "large.ini") << large;
    EXPECT_TRUE(readRememberedEntries(dir.path() / "large.ini").empty());
}

} // namespace
} // namespace survey
