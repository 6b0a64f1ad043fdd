#include <gtest/gtest.h>

#include "core/file_system.h"
#include "maps/figure_registry.h"
#include "scan_test_fixture.h"
#include "survey/intake.h"

namespace survey {
namespace {

namespace fs = std::filesystem;
using ScanSequence = testing::ScanFixture;

TEST_F(ScanSequence, EmptyFormShowsTheMessageAndTouchesNothing) {
    EXPECT_FALSE(scan());
    EXPECT_EQ(form_.messages, std::vector<std::string>{"Fill the form above to Proceed"});
    EXPECT_TRUE(fs::is_empty(dir()));
    EXPECT_FALSE(state_.customerFolder.has_value());
    EXPECT_FALSE(form_.focused.has_value());
}

TEST_F(ScanSequence, NoCustomerYetIsRefusedBeforeTheFolder) {
    form_.texts = {{Entry::depthRange, "300"}};
    EXPECT_THROW(scan(), EntriesRefused);
    EXPECT_EQ(form_.marked, std::vector<Entry>{Entry::customerName});
    EXPECT_TRUE(fs::is_empty(dir()));
    EXPECT_EQ(form_.focused, Entry::customerName);
    EXPECT_TRUE(form_.messages.empty());
}

// Every unusable entry is refused at once, before any folder and before the record changes: each is marked
// and the first has the focus.
TEST_F(ScanSequence, UnusableEntriesAreRefusedTogetherAndChangeNothing) {
    form_.texts = {{Entry::customerName, "Acme"},
                   {Entry::surveyorName, "Ravi"},
                   {Entry::latitude, "12,5"},
                   {Entry::longitude, "181"}};
    try {
        scan();
        ADD_FAILURE() << "no failure";
    } catch (const EntriesRefused& error) {
        EXPECT_EQ(std::string(error.what()),
                  "3 entries cannot be used:\n"
                  "Depth Range is empty: it must be a whole number of metres from 2 up\n"
                  "Latitude '12,5' has a decimal comma: use a decimal point: 12.5\n"
                  "Longitude must be a number of degrees from -180 to 180, got 181");
    }
    EXPECT_EQ(form_.marked, (std::vector<Entry>{Entry::depthRange, Entry::latitude, Entry::longitude}));
    EXPECT_EQ(form_.focused, Entry::depthRange);
    EXPECT_TRUE(fs::is_empty(dir()));
    EXPECT_TRUE(pause_.waits.empty()) << "the unit link ran";
    EXPECT_FALSE(state_.customer.has_value());
    EXPECT_FALSE(state_.surveyor.has_value());
    EXPECT_FALSE(state_.customerFolder.has_value());
}

TEST_F(ScanSequence, AFailedRescanKeepsTheEarlierDataFileAndOtherFiles) {
    fs::create_directory(dir() / "Acme");
    std::ofstream(dir() / "Acme" / "notes.txt") << "keep me";
    std::ofstream(dir() / "Acme" / "Acme.csv") << "earlier data";
    // No depth range is given, so the rescan fails although the folder exists; the count of 2
    // below shows it left no extra file beside the two old ones.
    form_.texts = {{Entry::customerName, "Acme"}};
    EXPECT_THROW(scan(), std::runtime_error);
    EXPECT_EQ(testing::readFile(dir() / "Acme" / "notes.txt"), "keep me");
    EXPECT_EQ(testing::readFile(dir() / "Acme" / "Acme.csv"), "earlier data");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir() / "Acme"), {}), 2);
}

TEST_F(ScanSequence, PlainFileWhereTheFolderShouldBeIsRefusedAtTheFolderStep) {
    std::ofstream(dir() / "Acme") << "not a folder";
    form_.texts = {{Entry::customerName, "Acme"}, {Entry::depthRange, "300"}};
    EXPECT_THROW(scan(), std::runtime_error);
    EXPECT_EQ(testing::readFile(dir() / "Acme"), "not a folder");
    EXPECT_TRUE(pause_.waits.empty()) << "the unit link ran";
}

TEST_F(ScanSequence, AScanOfACustomerWhoseLockIsHeldFailsAtOnceAndWritesNothing) {
    const auto held = ExclusiveLock::tryTake(dir() / ".Acme.lock");
    ASSERT_TRUE(held.has_value());
    form_.texts = {{Entry::customerName, "Acme"}, {Entry::depthRange, "300"}};
    try {
        scan();
        ADD_FAILURE() << "the scan ran";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "a Profile Scan of Acme is already running");
    }
    // The one entry is the lock file taken above, so no customer folder was made.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir()), {}), 1);
    EXPECT_TRUE(pause_.waits.empty());
}

TEST_F(ScanSequence, CustomerNamesThatLeaveTheFolderAreRefusedBeforeAnythingIsCreated) {
    // An absolute name is in the list because joining a path with an absolute one drops the left
    // side, which would put the folder outside dir().
    for (const char* name : {"../escape", "/tmp/absolute", "a/b", "..", "."}) {
        SCOPED_TRACE(name);
        form_.texts = {{Entry::customerName, name}, {Entry::depthRange, "300"}};
        EXPECT_THROW(scan(), std::runtime_error);
        EXPECT_TRUE(fs::is_empty(dir()));
    }
}

TEST_F(ScanSequence, EmptyCustomerNameReusesTheEarlierCustomer) {
    form_.texts = {{Entry::customerName, "Acme"}, {Entry::depthRange, "2"}};
    EXPECT_TRUE(scan());
    // No name this time: state_ carries Acme over from the first scan, so no second customer's
    // entries appear in the count below.
    form_.texts = {{Entry::latitude, "14"}, {Entry::depthRange, "2"}};
    EXPECT_TRUE(scan());
    EXPECT_EQ(state_.customerFolder, "Acme");
    EXPECT_EQ(state_.latitudeText, "14.0");
    // The customer folder, its lock file and its archive.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir()), fs::directory_iterator()), 3);
}

// What the window thread is handed is the figures alone: the data is read back and the maps worked out
// before, on the scan's own thread, and the files are finished after.
TEST_F(ScanSequence, TheWindowThreadIsHandedOnlyTheFigures) {
    discardProfileMaps(); // what earlier scans of this process left
    form_.texts = {{Entry::customerName, "Acme"}, {Entry::depthRange, "300"}};
    int calls = 0;
    onWindowThread_ = [&](const std::function<void()>& work) {
        ++calls;
        EXPECT_NE(out_.str().find("Column Res: "), std::string::npos) << "the data is read back in the call";
        EXPECT_TRUE(openFigures().empty());
        work();
        EXPECT_EQ(openFigures().size(), 4u);
    };
    EXPECT_TRUE(scan());
    EXPECT_EQ(calls, 1);
    for (const char* file : {"1.png", "2.png", "3.png", "4.png", "Acme.pdf"})
        EXPECT_GT(fs::file_size(fs::path("Acme") / file), 1000u) << file;
    discardProfileMaps();
}

} // namespace
} // namespace survey
