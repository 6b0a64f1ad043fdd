// The desktop's opener as the form uses it: xdg-open's verdict decides whether anything opened.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <QUrl>

#include <filesystem>
#include <fstream>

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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        fakeOpener(dir.path(), c.opener);
        const testing::EnvironmentValue path("PATH", dir.path().string() + ":/usr/bin:/bin");
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(openOnDesktop(QUrl("https://maps.example.com/maps/place/Marina Beach")), c.opened);
        EXPECT_LT(clock.elapsed(), 4000) << "the form waited for the browser";
        std::string asked;
        std::getline(std::ifstream(dir.path() / "asked"), asked);
        EXPECT_EQ(asked, "https://maps.example.com/maps/place/Marina%20Beach");
    }
    // The opener still running ends meanwhile, and the event loop lets its process delete itself.
    QTest::qWait(1500);
}

} // namespace
} // namespace survey
