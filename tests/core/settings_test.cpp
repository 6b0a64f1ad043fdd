#include <gtest/gtest.h>

#include <QByteArray>
#include <QtGlobal>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/settings.h"
#include "support/temp_dir.h"

namespace survey {
namespace {

namespace fs = std::filesystem;

void writeFile(const fs::path& file, const std::string& text,
               fs::perms mode = fs::perms::owner_read | fs::perms::owner_write) {
    std::ofstream(file) << text;
    fs::permissions(file, mode);
}

TEST(Settings, ReadsEveryKeyAndTheSecrets) {
    testing::TempDir dir;
    writeFile(dir.path() / "settings.ini",
              "[survey]\ndefault_surveyor=Ravi K\n"
              "[unit]\nbackend=networkmanager\naddress=http://192.168.4.1\n"
              "probe_timeout_s=2.5\ndisconnect_pause_ms=10\njoin_pause_ms=20\n"
              "[links]\nmap_base=https://maps.test\nmaker_url=https://maker.test\n"
              "[mail]\nserver=smtp.test:2525\nsender=a@test\nrecipient=b@test\n"
              "ca_file=/etc/ca.pem\n");
    writeFile(dir.path() / "secrets.ini", "[unit]\nkey=12345678\n[mail]\npassword=s3cret\n");
    const Settings s = loadSettingsFile(dir.path() / "settings.ini");
    EXPECT_EQ(s.defaultSurveyor, "Ravi K");
    EXPECT_EQ(s.unitBackend, UnitBackend::NetworkManager);
    EXPECT_EQ(s.unitAddress, "http://192.168.4.1");
    EXPECT_EQ(s.probeTimeoutSeconds, 2.5);
    EXPECT_EQ(s.disconnectPause.count(), 10);
    EXPECT_EQ(s.joinPause.count(), 20);
    EXPECT_EQ(s.mapBase, "https://maps.test");
    EXPECT_EQ(s.makerUrl, "https://maker.test");
    EXPECT_EQ(s.mailServer, "smtp.test:2525");
    EXPECT_EQ(s.mailSender, "a@test");
    EXPECT_EQ(s.mailRecipient, "b@test");
    EXPECT_EQ(s.mailCaFile, "/etc/ca.pem");
    EXPECT_EQ(s.unitKey, "12345678");
    EXPECT_EQ(s.mailPassword, "s3cret");
}

TEST(Settings, NothingConfiguredMeansNoValues) {
    testing::TempDir dir;
    writeFile(dir.path() / "settings.ini", "");
    const Settings s = loadSettingsFile(dir.path() / "settings.ini");
    EXPECT_FALSE(s.defaultSurveyor || s.unitAddress || s.mapBase || s.makerUrl || s.mailServer ||
                 s.mailSender || s.mailRecipient || s.mailPassword || s.unitKey);
    EXPECT_EQ(s.disconnectPause.count(), 1000);
    EXPECT_EQ(s.joinPause.count(), 30000);
}

TEST(Settings, RefusesSecretsReadableByOthers) {
    testing::TempDir dir;
    writeFile(dir.path() / "settings.ini", "[unit]\nbackend=simulated\n");
    for (const auto mode :
         {fs::perms::owner_read | fs::perms::group_read, fs::perms::owner_read | fs::perms::others_read,
          fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_write}) {
        writeFile(dir.path() / "secrets.ini", "[mail]\npassword=s3cret\n", mode);
        try {
            loadSettingsFile(dir.path() / "settings.ini");
            FAIL() << "secrets file with group or other access was accepted";
        } catch (const SettingsError& error) {
            const std::string text = error.what();
            EXPECT_NE(text.find("secrets.ini"), std::string::npos) << text;
            EXPECT_EQ(text.find("s3cret"), std::string::npos) << text;
        }
    }
}

TEST(Settings, BadValuesNameTheFileAndKey) {
    struct Case {
        const char* ini;
        const char* key;
    };
    const Case cases[] = {
        {"[unit]\nbackend=windows\n", "unit/backend"},
        {"[unit]\nprobe_timeout_s=soon\n", "unit/probe_timeout_s"},
        {"[unit]\nprobe_timeout_s=0\n", "unit/probe_timeout_s"},
        {"[unit]\njoin_pause_ms=-5\n", "unit/join_pause_ms"},
        {"[unit]\ndisconnect_pause_ms=1.5\n", "unit/disconnect_pause_ms"},
    };
    testing::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini);
        writeFile(dir.path() / "settings.ini", c.ini);
        try {
            loadSettingsFile(dir.path() / "settings.ini");
            FAIL() << "accepted";
        } catch (const SettingsError& error) {
            const std::string text = error.what();
            EXPECT_NE(text.find((dir.path() / "settings.ini").string()), std::string::npos) << text;
            EXPECT_NE(text.find(c.key), std::string::npos) << text;
        }
    }
}

TEST(Settings, MissingOrMalformedFileIsAnError) {
    testing::TempDir dir;
    EXPECT_THROW(loadSettingsFile(dir.path() / "absent.ini"), SettingsError);
    writeFile(dir.path() / "settings.ini", "[unit\nbackend=simulated\n");
    EXPECT_THROW(loadSettingsFile(dir.path() / "settings.ini"), SettingsError);
    std::ostringstream notices;
    EXPECT_THROW(loadSettings(dir.path() / "absent.ini", notices), SettingsError);
}

TEST(Settings, EmbeddedDefaultWhenNoFileIsFound) {
    testing::TempDir dir;
    const auto previous = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(dir.path().string()));
    std::ostringstream notices;
    const Settings s = loadSettings(std::nullopt, notices);
    qputenv("XDG_CONFIG_HOME", previous);
    EXPECT_EQ(s.origin, "embedded default");
    EXPECT_EQ(s.unitBackend, UnitBackend::Simulated);
    EXPECT_EQ(s.mapBase, "https://maps.example.com");
    EXPECT_EQ(s.makerUrl, "https://www.example.com");
    EXPECT_FALSE(s.mailServer.has_value());
    EXPECT_EQ(s.joinPause.count(), 0);
    const std::string text = notices.str();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_NE(text.find("embedded default"), std::string::npos);
}

} // namespace
} // namespace survey
