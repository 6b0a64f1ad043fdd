/*
 * Checks how a customer's name becomes the paths of a survey: folder, data file, report, images,
 * archive and lock. The expected paths are spelled out, first relative to the current folder, then
 * under a given working folder, then for a folder already kept in a SurveyState. The last two
 * tests tie the list of outputs to those names and to the constant that bounds their length, so a
 * change to an output's name has to agree with both.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/file_system.h"
#include "core/utf8_path.h"
#include "survey/customer_files.h"

namespace survey {
namespace {

namespace fs = std::filesystem;

TEST(CustomerFiles, NameEveryFileOfTheFolderAfterTheCustomerAsTyped) {
    struct Case {
        const char* customer;
        const char* data;
        const char* report;
        const char* archive;
        const char* lock;
    };
    // Blanks are the point of these names: the double one and the leading one must come through
    // unchanged, so " lead" gives the lock ". lead.lock", with the blank after the dot.
    const Case cases[] = {
        {"Acme", "Acme/Acme.csv", "Acme/Acme.pdf", "Acme.zip", ".Acme.lock"},
        {"Zoë Muñoz  & Co", "Zoë Muñoz  & Co/Zoë Muñoz  & Co.csv", "Zoë Muñoz  & Co/Zoë Muñoz  & Co.pdf",
         "Zoë Muñoz  & Co.zip", ".Zoë Muñoz  & Co.lock"},
        {" lead", " lead/ lead.csv", " lead/ lead.pdf", " lead.zip", ". lead.lock"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.customer);
        const CustomerFiles files(c.customer);
        EXPECT_EQ(utf8FromPath(files.folder()), c.customer);
        EXPECT_EQ(utf8FromPath(files.dataFile()), c.data);
        EXPECT_EQ(utf8FromPath(files.report()), c.report);
        EXPECT_EQ(files.textInFolder(files.reportName()), c.report);
        EXPECT_EQ(utf8FromPath(files.archive()), c.archive);
        EXPECT_EQ(utf8FromPath(files.lock()), c.lock);
        EXPECT_EQ(utf8FromPath(files.image(1)), std::string(c.customer) + "/1.png");
        EXPECT_EQ(utf8FromPath(files.image(4)), std::string(c.customer) + "/4.png");
    }
    // Images are numbered 1 to 4; the numbers just outside throw instead of yielding a name that
    // is not among the outputs.
    EXPECT_THROW(CustomerFiles::imageName(0), std::out_of_range);
    EXPECT_THROW(CustomerFiles::imageName(5), std::out_of_range);
}

TEST(CustomerFiles, InAWorkingFolderEveryPathLiesUnderIt) {
    const CustomerFiles files("Acme", "work");
    EXPECT_EQ(files.folder(), fs::path("work/Acme"));
    EXPECT_EQ(files.dataFile(), fs::path("work/Acme/Acme.csv"));
    EXPECT_EQ(files.archive(), fs::path("work/Acme.zip"));
    EXPECT_EQ(files.lock(), fs::path("work/.Acme.lock"));
    EXPECT_EQ(files.textInFolder("1.png"), "Acme/1.png") << "texts stay relative to the working folder";
}

TEST(CustomerFiles, OfARecordAreFoundInTheFolderTheScanWorkedIn) {
    SurveyState state;
    EXPECT_FALSE(CustomerFiles::ofRecord(state).has_value());
    state.customer = "Acme";
    EXPECT_FALSE(CustomerFiles::ofRecord(state).has_value()) << "no folder before the folder step";
    // This folder does not end in the customer's name, so the paths come out right only if the
    // stored folder is used as it stands and the customer supplies just the file names.
    state.customerFolder = "sites/north";
    const std::optional<CustomerFiles> files = CustomerFiles::ofRecord(state);
    ASSERT_TRUE(files.has_value());
    EXPECT_EQ(utf8FromPath(files->dataFile()), "sites/north/Acme.csv");
    EXPECT_EQ(utf8FromPath(files->image(2)), "sites/north/2.png");
    EXPECT_EQ(files->textInFolder(files->reportName()), "sites/north/Acme.pdf");
}

TEST(CustomerFiles, OutputsAreWhatAScanWritesInTheOrderItWritesThem) {
    const CustomerFiles files("Acme");
    const auto inside = files.folderOutputNames();
    EXPECT_EQ(std::vector<std::string>(inside.begin(), inside.end()),
              (std::vector<std::string>{"Acme.csv", "1.png", "2.png", "3.png", "4.png", "Acme.pdf"}));

    const auto outputs = files.outputs();
    for (std::size_t k = 0; k < inside.size(); ++k)
        EXPECT_EQ(outputs[k], std::make_pair(fs::path("Acme"), inside[k]));
    // The archive comes last and lies beside the customer folder, hence "." here and not "Acme".
    EXPECT_EQ(outputs.back(), std::make_pair(fs::path("."), std::string("Acme.zip")));
}

TEST(CustomerFiles, TheLongestDerivedNameIsTheDataFilesTemporary) {
    const CustomerFiles files("Acme");
    EXPECT_EQ(files.customer().size() + CustomerFiles::longestNameExtra,
              temporaryNameFor(files.dataFileName()).size());
    // The lock is not among the outputs, so it starts the maximum, under its plain name; the
    // outputs count with their longer temporary names.
    std::size_t longest = utf8FromPath(files.lock()).size();
    for (const auto& [folder, name] : files.outputs())
        longest = std::max(longest, temporaryNameFor(name).size());
    EXPECT_EQ(longest, files.customer().size() + CustomerFiles::longestNameExtra);
}

} // namespace
} // namespace survey
