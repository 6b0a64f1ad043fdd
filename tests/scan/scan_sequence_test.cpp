#include <gtest/gtest.h>

#include "scan_test_fixture.h"

namespace survey {
namespace {

namespace fs = std::filesystem;
using ScanSequence = testing::ScanFixture;

TEST_F(ScanSequence, EmptyFormShowsTheMessageAndTouchesNothing) {
    EXPECT_FALSE(scan());
    EXPECT_EQ(form_.messages, std::vector<std::string>{"Fill the form above to Proceed"});
    EXPECT_TRUE(fs::is_empty(dir()));
    EXPECT_FALSE(state_.path.has_value());
    EXPECT_FALSE(form_.focused.has_value());
}

TEST_F(ScanSequence, NoCustomerYetEndsAtTheFolderStep) {
    form_.texts = {{Entry::sem_field, "300"}};
    EXPECT_THROW(scan(), std::runtime_error);
    EXPECT_TRUE(fs::is_empty(dir()));
    EXPECT_EQ(form_.focused, Entry::name_field);
    EXPECT_TRUE(form_.messages.empty());
}

TEST_F(ScanSequence, BadNumberEndsBeforeAnyFolder) {
    form_.texts = {{Entry::name_field, "Acme"}, {Entry::form_no_field, "12,5"}};
    EXPECT_THROW(scan(), std::runtime_error);
    EXPECT_TRUE(fs::is_empty(dir()));
    EXPECT_EQ(state_.CustomerName, "Acme");
}

TEST_F(ScanSequence, EmptyDepthRangeLeavesFolderAndHeaderOnlyFile) {
    form_.texts = {{Entry::name_field, "Acme Ltd"}};
    EXPECT_THROW(scan(), std::runtime_error);
    EXPECT_EQ(state_.path, "Acme Ltd");
    EXPECT_EQ(testing::readWholeFile(dir() / "Acme Ltd" / "Acme Ltd.csv"),
              "horizontal,vertical,Res,Latitude,Longitude\r\n");
    EXPECT_EQ(form_.focused, Entry::name_field);
}

TEST_F(ScanSequence, ExistingFolderKeepsItsOtherFiles) {
    fs::create_directory(dir() / "Acme");
    std::ofstream(dir() / "Acme" / "notes.txt") << "keep me";
    form_.texts = {{Entry::name_field, "Acme"}};
    EXPECT_THROW(scan(), std::runtime_error);
    EXPECT_EQ(testing::readWholeFile(dir() / "Acme" / "notes.txt"), "keep me");
    EXPECT_TRUE(fs::exists(dir() / "Acme" / "Acme.csv"));
}

TEST_F(ScanSequence, PlainFileWhereTheFolderShouldBeFailsAtTheDataFile) {
    std::ofstream(dir() / "Acme") << "not a folder";
    form_.texts = {{Entry::name_field, "Acme"}, {Entry::sem_field, "300"}};
    EXPECT_THROW(scan(), std::runtime_error);
    EXPECT_EQ(testing::readWholeFile(dir() / "Acme"), "not a folder");
}

TEST_F(ScanSequence, CustomerNamesThatLeaveTheFolderAreRefusedBeforeAnythingIsCreated) {
    for (const char* name : {"../escape", "/tmp/absolute", "a/b", "..", "."}) {
        SCOPED_TRACE(name);
        form_.texts = {{Entry::name_field, name}, {Entry::sem_field, "300"}};
        EXPECT_THROW(scan(), std::runtime_error);
        EXPECT_TRUE(fs::is_empty(dir()));
    }
}

TEST_F(ScanSequence, EmptyCustomerNameReusesTheEarlierCustomer) {
    form_.texts = {{Entry::name_field, "Acme"}};
    EXPECT_THROW(scan(), std::runtime_error);
    form_.texts = {{Entry::form_no_field, "14"}};
    EXPECT_THROW(scan(), std::runtime_error);
    EXPECT_EQ(state_.path, "Acme");
    EXPECT_EQ(state_.lat_str, "14.0");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir()), fs::directory_iterator()), 1);
}

} // namespace
} // namespace survey
