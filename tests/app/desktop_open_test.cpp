// The desktop's opener as the form uses it: xdg-open's verdict decides whether anything opened.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <QUrl>

#include <filesystem>
#include <fstream>
#include <vector>

#include "app/desktop_open.h"
#include "support/environment_value.h"
#include "support/temp_dir.h"

namespace survey {
namespace {

namespace fs = std::filesystem;

// A PATH whose only xdg-open runs `body` and records its argument.
void fakeOpener(const fs::path& folder, const std::string& body) {
    const fs::path opener = folder / "xdg-open";
    std::ofstream(opener) << "#!/bin/sh\necho \"$1\" > \"" << (folder / "asked").string() << "\"\n"
                          << body << "\n";
    fs::permissions(opener, fs::perms::owner_all);
}

TEST(DesktopOpen, NothingOpenedWhenTheOpenerHasNoProgramForTheAddress) {
    struct Case {
        const char* name;
        const char* opener;
        bool opened;
    };
    const Case cases[] = {
        {"a program took it", "exit 0", true},
        {"no program for the address", "exit 3", false},
        {"the program failed to start", "exit 4", false},
        {"a program still running in the foreground", "sleep 2", true},
        {"a program in the foreground that fails later", "sleep 2; exit 3", true},
    };
    std::vector<testing::TempDir> dirs(std::size(cases));
    std::vector<int> nothingOpened(std::size(cases), 0);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        fakeOpener(dirs[i].path(), cases[i].opener);
        const testing::EnvironmentValue path("PATH", dirs[i].path().string() + ":/usr/bin:/bin");
        QElapsedTimer clock;
        clock.start();
        openOnDesktop(QUrl("https://maps.example.com/maps/place/Marina Beach"),
                      [&, i] { ++nothingOpened[i]; });
        EXPECT_LT(clock.elapsed(), 1000) << "the form waited for the opener";
    }
    // Every opener has ended by then, and the event loop has let each process delete itself.
    QTest::qWait(3000);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(nothingOpened[i], cases[i].opened ? 0 : 1);
        std::string asked;
        std::getline(std::ifstream(dirs[i].path() / "asked"), asked);
        EXPECT_EQ(asked, "https://maps.example.com/maps/place/Marina%20Beach");
    }
}

} // namespace
} // namespace survey
