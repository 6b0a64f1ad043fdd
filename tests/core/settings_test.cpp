/*
 * Exercises the settings loader by writing real settings.ini and secrets.ini files into a
 * temporary folder, loading them and comparing the resulting Settings or the text of the
 * SettingsError. Tests of accepted input check values, defaults and the literal treatment of text;
 * tests of refused input check that the message names the file and the key, the line or the fault.
 * The helper writeFile sets the mode of a file along with its text, because the loader judges
 * modes as well as content. The fixture near the end redirects XDG_CONFIG_HOME, so that loading
 * without a given path looks into a temporary folder instead of the user's own configuration.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QtGlobal>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "core/mail_server_address.h"
#include "core/settings.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace survey {
namespace {

namespace fs = std::filesystem;

// The keys every settings file must have, for tests about other keys.
constexpr const char* requiredKeys = "[unit]\nbackend=simulated\n"
                                     "[links]\nmap_base=https://maps.test\nmaker_url=https://maker.test\n";

// The default mode, 0600, is one that both kinds of file are accepted with, so a test passes a
// mode only when the mode is its subject.
void writeFile(const fs::path& file, const std::string& text,
               fs::perms mode = fs::perms::owner_read | fs::perms::owner_write) {
    // The unnamed stream is closed at the end of this statement, so the text is on disk before the
    // mode changes and before a load follows. Binary mode keeps carriage returns and other bytes
    // as given.
    std::ofstream(file, std::ios::binary) << text;
    // Replaces the whole mode, so the result does not depend on the umask under which the file was
    // created.
    fs::permissions(file, mode);
}

// The text of the SettingsError that loading `file` throws, or a test failure when it loads.
std::string refusalOf(const fs::path& file) {
    // Only SettingsError counts as a refusal; an exception of another type passes through and
    // fails the calling test.
    try {
        loadSettingsFile(file);
    } catch (const SettingsError& error) {
        return error.what();
    }
    // This failure is not fatal, so the caller goes on with an empty text, in which its searches
    // for a message find nothing.
    ADD_FAILURE() << "loaded without an error";
    return {};
}

// The values differ from the defaults that OptionalKeysTakeTheirWrittenDefaults pins, for example
// 2.5 against 10 for probe_timeout_s. A key that was read but not stored would therefore show up
// here.
TEST(Settings, ReadsEveryKeyAndTheSecrets) {
    testing::TempDir dir;
    writeFile(dir.path() / "settings.ini",
              "[survey]\ndefault_surveyor=Ravi K\n"
              "[unit]\nbackend=networkmanager\naddress=http://192.168.4.1\n"
              "probe_timeout_s=2.5\ndisconnect_pause_ms=10\njoin_pause_ms=20\njoin_wait=until-answer\n"
              "restore_network=false\n"
              "[links]\nmap_base=https://maps.test\nmaker_url=https://maker.test\n"
              "[mail]\nserver=smtp.test:2525\nsender=a@test\nrecipient=b@test\n"
              "ca_file=certs/ca.pem\nmax_attachment_mb=3\n"
              "[gnss]\ngpsd=gnss.test:2950\nwait_s=2.5\nmax_error_m=12.5\n");
    // The unit key and the mail password belong in this second file, which the loader finds beside
    // settings.ini without being told its name.
    writeFile(dir.path() / "secrets.ini", "[unit]\nkey=12345678\n[mail]\npassword=s3cret\n");
    fs::create_directory(dir.path() / "certs");
    // The file must exist before the load, since a ca_file that is missing is refused while the
    // settings are read. Its opening line alone is enough here, so loading does not depend on a
    // complete certificate.
    writeFile(dir.path() / "certs" / "ca.pem", "-----BEGIN CERTIFICATE-----\n");
    const Settings s = loadSettingsFile(dir.path() / "settings.ini");
    EXPECT_EQ(s.defaultSurveyor, "Ravi K");
    EXPECT_EQ(s.unitBackend, UnitBackend::NetworkManager);
    EXPECT_EQ(s.unitAddress, "http://192.168.4.1");
    EXPECT_EQ(s.probeTimeoutSeconds, 2.5);
    EXPECT_EQ(s.disconnectPause.count(), 10);
    EXPECT_EQ(s.joinPause.count(), 20);
    EXPECT_EQ(s.joinWait, JoinWait::UntilAnswer);
    EXPECT_FALSE(s.restoreNetwork);
    EXPECT_EQ(s.mapBase, "https://maps.test");
    EXPECT_EQ(s.makerUrl, "https://maker.test");
    EXPECT_EQ(s.mailServer, "smtp.test:2525");
    EXPECT_EQ(s.mailSender, "a@test");
    EXPECT_EQ(s.mailRecipient, "b@test");
    // Relative to the settings file's folder, not to the working folder.
    EXPECT_EQ(s.mailCaFile, (dir.path() / "certs" / "ca.pem").string());
    // Megabytes become bytes by a shift of 20 bits: 3 << 20 is 3145728.
    EXPECT_EQ(s.mailAttachmentLimit, 3u << 20);
    EXPECT_EQ(s.unitKey, "12345678");
    EXPECT_EQ(s.mailPassword, "s3cret");
    EXPECT_EQ(s.gnssGpsd, "gnss.test:2950");
    // The key is in seconds and may have a fraction, while the field counts milliseconds: 2.5
    // becomes 2500.
    EXPECT_EQ(s.gnssWait.count(), 2500);
    EXPECT_EQ(s.gnssMaxErrorM, 12.5);
}

// The installed example files say what the program reads: they load once the unit key is filled in.
TEST(Settings, TheShippedExampleLoadsOnceTheUnitKeyIsSet) {
    testing::TempDir dir;
    fs::copy_file(fs::path(SURVEY_DATA_DIR) / "settings.ini", dir.path() / "settings.ini");
    fs::copy_file(fs::path(SURVEY_DATA_DIR) / "secrets.ini.example", dir.path() / "secrets.ini");
    // Secrets open to group or others are refused for their mode, which would hide the refusal
    // about unit/key expected next.
    fs::permissions(dir.path() / "secrets.ini", fs::perms::owner_read | fs::perms::owner_write);
    // The example leaves the key empty, and an empty value counts as not set. Its networkmanager
    // backend needs a key, hence the refusal.
    EXPECT_NE(refusalOf(dir.path() / "settings.ini").find("unit/key"), std::string::npos);

    std::string secrets = testing::readFile(fs::path(SURVEY_DATA_DIR) / "secrets.ini.example");
    // Replaces the five characters of the empty entry, line end included. If the example no longer
    // holds such a line, find gives npos and replace throws std::out_of_range, which fails the
    // test.
    secrets.replace(secrets.find("key=\n"), 5, "key=12345678\n");
    writeFile(dir.path() / "secrets.ini", secrets);
    const Settings s = loadSettingsFile(dir.path() / "settings.ini");
    EXPECT_EQ(s.unitBackend, UnitBackend::NetworkManager);
    EXPECT_EQ(s.unitKey, "12345678");
    EXPECT_EQ(s.joinWait, JoinWait::Fixed);
    EXPECT_EQ(s.mailSender, "crew@example.org");
    // A mail password is optional at load time, even though the example sets a sender.
    EXPECT_FALSE(s.mailPassword.has_value());
}

TEST(Settings, OptionalKeysTakeTheirWrittenDefaults) {
    testing::TempDir dir;
    // The empty sender checks that a key written without a value is the same as a key left out.
    writeFile(dir.path() / "settings.ini", std::string(requiredKeys) + "[mail]\nsender=\n");
    const Settings s = loadSettingsFile(dir.path() / "settings.ini");
    // One condition covers the optional values without a default: if any of them is set, the whole
    // expression is true and the check fails.
    EXPECT_FALSE(s.defaultSurveyor || s.unitAddress || s.mailServer || s.mailSender || s.mailRecipient ||
                 s.mailCaFile || s.mailPassword || s.unitKey);
    EXPECT_EQ(s.probeTimeoutSeconds, 10.0);
    EXPECT_EQ(s.disconnectPause.count(), 1000);
    // 30000 milliseconds, so half a minute. The embedded default differs here: it has a join pause
    // of 0, as EmbeddedDefaultWhenNothingIsThere checks.
    EXPECT_EQ(s.joinPause.count(), 30000);
    EXPECT_EQ(s.joinWait, JoinWait::Fixed);
    EXPECT_TRUE(s.restoreNetwork);
    // 7 << 20 is 7340032 bytes.
    EXPECT_EQ(s.mailAttachmentLimit, 7u << 20);
    EXPECT_EQ(s.gnssGpsd, "localhost:2947");
    EXPECT_EQ(s.gnssWait.count(), 20000);
    EXPECT_EQ(s.gnssMaxErrorM, 50);
}

// Every form of every key that the README and the manual page promise loads through the settings reader,
// and gives the value the part that uses it reads.
TEST(Settings, EveryDocumentedFormOfEachKeyLoads) {
    // One documented form: the lines that go into the two files and a check of the loaded result.
    // An empty secrets text means that no secrets.ini is written.
    struct Case {
        std::string settings; // lines after the required keys; a later section of the same name is fine
        std::string secrets;
        std::function<void(const Settings&)> check;
    };
    // Builds a check that passes the stored text on to parseMailServer, as Settings keeps the
    // server as written. The inner lambda copies the host pointer, which stays valid because the
    // callers pass string literals.
    const auto mailServer = [](const char* host, int port, bool implicitTls) {
        return [=](const Settings& s) {
            // A fatal assertion leaves only this lambda, which has to return void for that. It
            // keeps the next line from dereferencing an empty optional.
            ASSERT_TRUE(s.mailServer.has_value());
            const MailServerAddress address = parseMailServer(*s.mailServer);
            EXPECT_EQ(address.host, host);
            EXPECT_EQ(address.port, port);
            EXPECT_EQ(address.implicitTls, implicitTls);
        };
    };
    // The networkmanager and wlan rows need this key, and an address as well, while the simulated
    // backend loads without either.
    const std::string unitKey = "[unit]\nkey=12345678\n";
    // Rows that set a limit pair with rows in RefusalsNameTheFileAndKey just beyond it: 600 loads
    // for probe_timeout_s and 601 does not, 1024 loads for max_attachment_mb and 1025 does not.
    // The ca_file row names settings.ini itself, simply because that file is sure to exist in the
    // folder.
    const Case cases[] = {
        {"[survey]\ndefault_surveyor=Ravi K\n", "",
         [](const Settings& s) { EXPECT_EQ(s.defaultSurveyor, "Ravi K"); }},
        {"[unit]\nbackend=networkmanager\naddress=http://192.168.4.1\n", unitKey,
         [](const Settings& s) { EXPECT_EQ(s.unitBackend, UnitBackend::NetworkManager); }},
        {"[unit]\nbackend=wlan\naddress=http://192.168.4.1\n", unitKey,
         [](const Settings& s) { EXPECT_EQ(s.unitBackend, UnitBackend::WindowsWlan); }},
        {"[unit]\nbackend=simulated\n", "",
         [](const Settings& s) { EXPECT_EQ(s.unitBackend, UnitBackend::Simulated); }},
        {"[unit]\naddress=http://192.168.4.1\n", "",
         [](const Settings& s) { EXPECT_EQ(s.unitAddress, "http://192.168.4.1"); }},
        {"[unit]\naddress=https://unit.example.org:8443\n", "",
         [](const Settings& s) { EXPECT_EQ(s.unitAddress, "https://unit.example.org:8443"); }},
        {"[unit]\nprobe_timeout_s=1\n", "", [](const Settings& s) { EXPECT_EQ(s.probeTimeoutSeconds, 1); }},
        {"[unit]\nprobe_timeout_s=600\n", "",
         [](const Settings& s) { EXPECT_EQ(s.probeTimeoutSeconds, 600); }},
        {"[unit]\nprobe_timeout_s=2.5\n", "",
         [](const Settings& s) { EXPECT_EQ(s.probeTimeoutSeconds, 2.5); }},
        {"[unit]\ndisconnect_pause_ms=0\njoin_pause_ms=3600000\n", "",
         [](const Settings& s) {
             // Zero is a valid pause, while a negative one is refused. The other value, 3600000
             // milliseconds, is one hour.
             EXPECT_EQ(s.disconnectPause.count(), 0);
             EXPECT_EQ(s.joinPause.count(), 3600000);
         }},
        {"[unit]\njoin_wait=fixed\n", "", [](const Settings& s) { EXPECT_EQ(s.joinWait, JoinWait::Fixed); }},
        {"[unit]\njoin_wait=until-answer\n", "",
         [](const Settings& s) { EXPECT_EQ(s.joinWait, JoinWait::UntilAnswer); }},
        {"[unit]\nrestore_network=true\n", "", [](const Settings& s) { EXPECT_TRUE(s.restoreNetwork); }},
        {"[unit]\nrestore_network=false\n", "", [](const Settings& s) { EXPECT_FALSE(s.restoreNetwork); }},
        {"[links]\nmap_base=http://maps.example.org\nmaker_url=http://www.example.org/about\n", "",
         [](const Settings& s) {
             // Plain http is accepted for both links, and a path after the host is kept.
             EXPECT_EQ(s.mapBase, "http://maps.example.org");
             EXPECT_EQ(s.makerUrl, "http://www.example.org/about");
         }},
        {"[mail]\nserver=smtp.example.org\n", "", mailServer("smtp.example.org", 587, false)},
        {"[mail]\nserver=smtp.example.org:587\n", "", mailServer("smtp.example.org", 587, false)},
        {"[mail]\nserver=192.0.2.25:2525\n", "", mailServer("192.0.2.25", 2525, false)},
        {"[mail]\nserver=[2001:db8::25]:2525\n", "", mailServer("[2001:db8::25]", 2525, false)},
        {"[mail]\nserver=smtps://smtp.example.org\n", "", mailServer("smtp.example.org", 465, true)},
        {"[mail]\nserver=smtps://smtp.example.org:4650\n", "", mailServer("smtp.example.org", 4650, true)},
        {"[mail]\nsender=crew@example.org\nrecipient=office@example.org\n", "",
         [](const Settings& s) {
             EXPECT_EQ(s.mailSender, "crew@example.org");
             EXPECT_EQ(s.mailRecipient, "office@example.org");
         }},
        {"[mail]\nuser=crew\n", "", [](const Settings& s) { EXPECT_EQ(s.mailUser, "crew"); }},
        {"[mail]\nca_file=settings.ini\n", "",
         [](const Settings& s) { EXPECT_TRUE(s.mailCaFile && s.mailCaFile->ends_with("/settings.ini")); }},
        {"[mail]\nmax_attachment_mb=1\n", "",
         [](const Settings& s) { EXPECT_EQ(s.mailAttachmentLimit, 1u << 20); }},
        {"[mail]\nmax_attachment_mb=1024\n", "",
         [](const Settings& s) { EXPECT_EQ(s.mailAttachmentLimit, 1024u << 20); }},
        {"[gnss]\nnmea=/dev/ttyACM0\nnmea_baud=1200\n", "",
         [](const Settings& s) {
             EXPECT_EQ(s.gnssNmea, "/dev/ttyACM0");
             EXPECT_EQ(s.gnssNmeaBaud, 1200);
         }},
        {"[gnss]\nnmea=COM3\nnmea_baud=921600\n", "",
         [](const Settings& s) {
             EXPECT_EQ(s.gnssNmea, "COM3");
             EXPECT_EQ(s.gnssNmeaBaud, 921600);
         }},
        {"[gnss]\nnmea=tcp://phone.local:10110\n", "",
         [](const Settings& s) { EXPECT_EQ(s.gnssNmea, "tcp://phone.local:10110"); }},
        {"[gnss]\ngpsd=gnss.local\n", "", [](const Settings& s) { EXPECT_EQ(s.gnssGpsd, "gnss.local"); }},
        {"[gnss]\ngpsd=localhost:2947\n", "",
         [](const Settings& s) { EXPECT_EQ(s.gnssGpsd, "localhost:2947"); }},
        {"[gnss]\nwait_s=1\nmax_error_m=1\n", "",
         [](const Settings& s) {
             // One second is stored as 1000 milliseconds; a wait of 0 is refused elsewhere in
             // these tests.
             EXPECT_EQ(s.gnssWait.count(), 1000);
             EXPECT_EQ(s.gnssMaxErrorM, 1);
         }},
        {"[gnss]\nwait_s=600\nmax_error_m=10000\n", "",
         [](const Settings& s) {
             EXPECT_EQ(s.gnssWait.count(), 600000);
             EXPECT_EQ(s.gnssMaxErrorM, 10000);
         }},
        {"", "[mail]\npassword=\" two blanks \"\n",
         [](const Settings& s) { EXPECT_EQ(s.mailPassword, " two blanks "); }},
    };
    // The folder is shared by the cases, so the loop has to replace or remove what the previous
    // case left in it.
    testing::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings + "--\n" + c.secrets);
        // The required keys, with the case's own values of them in place of the defaults.
        std::string settings = c.settings;
        // A required key is added only where the case lacks it, because a key given twice is
        // refused while a section given twice is merged. A case with only probe_timeout_s thus
        // becomes a [unit] section with the backend followed by a second [unit] section with the
        // timeout.
        if (settings.find("backend=") == std::string::npos)
            settings = "[unit]\nbackend=simulated\n" + settings;
        // Both link keys are added together, so a case that sets map_base has to set maker_url
        // too.
        if (settings.find("map_base=") == std::string::npos)
            settings += "[links]\nmap_base=https://maps.test\nmaker_url=https://maker.test\n";
        writeFile(dir.path() / "settings.ini", settings);
        // Drops the secrets of the previous case. Removing a file that is not there is no error,
        // so the first round needs no special treatment.
        fs::remove(dir.path() / "secrets.ini");
        if (!c.secrets.empty())
            writeFile(dir.path() / "secrets.ini", c.secrets);
        // Catching the refusal here lets the remaining cases run and adds the loader's own message
        // to the failure.
        try {
            c.check(loadSettingsFile(dir.path() / "settings.ini"));
        } catch (const SettingsError& error) {
            ADD_FAILURE() << "refused: " << error.what();
        }
    }
}

// The dialect: values are the literal rest of the line, blanks around it dropped unless quoted.
TEST(Settings, ValuesAreTakenLiterally) {
    // A raw line and the value expected from it. The password serves as the probe because it is
    // free text with no form of its own to check.
    struct Case {
        std::string line; // in [mail] of secrets.ini
        std::string password;
    };
    // Semicolons, hashes, commas and backslashes have no meaning inside a value, and neither do
    // the @ forms that QSettings would interpret. One outer pair of double quotes is removed, so
    // ""quoted"" keeps its inner pair, while a single unpaired quote stays as it is.
    const Case cases[] = {
        {"password=p;x", "p;x"},
        {"password=a,b", "a,b"},
        {"password=a, b", "a, b"},
        {"password=@Invalid()", "@Invalid()"},
        {"password=@ByteArray(xyz)", "@ByteArray(xyz)"},
        {"password=k=v ;not a comment #nor this", "k=v ;not a comment #nor this"},
        {"password=back\\slash\\n", "back\\slash\\n"},
        {"password = \t spaced out \t ", "spaced out"},
        {"password=\" two blanks \"", " two blanks "},
        {"password=\"\"quoted\"\"", "\"quoted\""},
        {"password=\"half", "\"half"},
        {"password='single'", "'single'"},
        {"password=x\r", "x"},
    };
    testing::TempDir dir;
    writeFile(dir.path() / "settings.ini", requiredKeys);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The text ahead of the line adds a byte order mark, both comment signs, mixed line ends,
        // an empty line and blanks around the section name, so the reader has to cope with these
        // in each case. The line under test ends the file without a line feed.
        writeFile(dir.path() / "secrets.ini", "\xEF\xBB\xBF; comment\r\n# comment\n\n [ mail ] \n" + c.line);
        EXPECT_EQ(loadSettingsFile(dir.path() / "settings.ini").mailPassword, c.password);
    }
}

TEST(Settings, RefusesSecretsReadableByOthers) {
    testing::TempDir dir;
    writeFile(dir.path() / "settings.ini", requiredKeys);
    // The modes are 0440, 0404 and 0620. Each gives group or others a single permission, so one
    // bit is enough for a refusal, be it for reading or for writing.
    for (const auto mode :
         {fs::perms::owner_read | fs::perms::group_read, fs::perms::owner_read | fs::perms::others_read,
          fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_write}) {
        // The text is the same in each round, so the mode is the only thing that changes.
        writeFile(dir.path() / "secrets.ini", "[mail]\npassword=s3cret\n", mode);
        const std::string text = refusalOf(dir.path() / "settings.ini");
        // The expected text stops after the leading zero of the mode, since the digits that follow
        // differ from round to round.
        EXPECT_NE(text.find("secrets.ini: secrets file is accessible by group or others (mode 0"),
                  std::string::npos)
            << text;
        // A refusal may be shown on a console or land in a log, so the password must not be part
        // of it.
        EXPECT_EQ(text.find("s3cret"), std::string::npos) << text;
    }
}

// Whoever can change the settings chooses the unit's address and the mail server, so, as ssh does with its
// configuration, a file that others may change is refused.
TEST(Settings, RefusesASettingsFileOthersMayChangeAndSecretsOfAnotherUser) {
    testing::TempDir dir;
    const fs::path settings = dir.path() / "settings.ini";
    struct Case {
        fs::perms mode;
        const char* refusal; // nullptr when the file is taken
    };
    using fs::perms;
    // Unlike secrets, settings may be read by group and others, so 0644 passes. Only write
    // permission for them is refused, and the message gives the mode in octal.
    const Case cases[] = {
        {perms::owner_read | perms::owner_write | perms::group_read | perms::others_read, nullptr},
        {perms::owner_read, nullptr},
        {perms::owner_read | perms::owner_write | perms::group_read | perms::group_write | perms::others_read,
         "settings file is writable by group or others (mode 0664)"},
        {perms::owner_read | perms::owner_write | perms::others_read | perms::others_write,
         "settings file is writable by group or others (mode 0606)"},
    };
    for (const Case& c : cases) {
        // The trace shows the mode as a decimal number: 0664 appears as 436.
        SCOPED_TRACE(static_cast<unsigned>(c.mode));
        writeFile(settings, requiredKeys, c.mode);
        if (!c.refusal) {
            // The files are taken without a secrets.ini beside them, since the simulated backend
            // needs no key.
            EXPECT_NO_THROW(loadSettingsFile(settings));
            continue;
        }
        const std::string text = refusalOf(settings);
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // message begins with the full path.
        EXPECT_EQ(text.rfind(settings.string() + ": ", 0), 0u) << text;
        EXPECT_NE(text.find(c.refusal), std::string::npos) << text;
    }
    // Only root can give a file to another user. The mode checks above have already run by then,
    // so skipping here leaves out just the ownership part.
    if (::geteuid() != 0)
        GTEST_SKIP() << "files of another user need root to make";
    // Written again because the last round left a mode that is itself refused.
    writeFile(settings, requiredKeys);
    writeFile(dir.path() / "secrets.ini", "[mail]\npassword=s3cret\n");
    // The test runs as root from here on, so a file of uid 65534 belongs to someone other than the
    // user loading it. A failed chown has to stop the test, as the refusal below would not come.
    ASSERT_EQ(::chown((dir.path() / "secrets.ini").c_str(), 65534, 65534), 0);
    EXPECT_NE(refusalOf(settings).find("secrets.ini: secrets file is owned by another user (uid 65534)"),
              std::string::npos)
        << refusalOf(settings);
    // With secrets.ini gone, the owner of settings.ini is the one thing left to object to.
    fs::remove(dir.path() / "secrets.ini");
    ASSERT_EQ(::chown(settings.c_str(), 65534, 65534), 0);
    EXPECT_NE(refusalOf(settings).find("settings file is owned by another user (uid 65534)"),
              std::string::npos)
        << refusalOf(settings);
}

// Each case spoils one thing in otherwise loadable input, so the refusal can be traced to that
// key.
TEST(Settings, RefusalsNameTheFileAndKey) {
    struct Case {
        std::string settings;
        std::string secrets; // no secrets.ini when empty
        // The text expected in the message, in the form section/key.
        const char* mentions;
    };
    const std::string links = "[links]\nmap_base=https://m.test\nmaker_url=https://k.test\n";
    // Ends inside the [unit] section, so a line appended directly to it is still a [unit] key. The
    // links have to come after such a line, because they open a section of their own.
    const std::string simulated = "[unit]\nbackend=simulated\n";
    const std::string networkmanager = "[unit]\nbackend=networkmanager\naddress=http://192.168.4.1\n";
    // Where a key is allowed depends on the file: password is known but refused in settings.ini,
    // and sender is known but refused in secrets.ini. The last row gives backend twice with the
    // same value, which is still a refusal.
    const Case cases[] = {
        // Required keys.
        {links, "", "unit/backend"},
        {"[unit]\nbackend=\n" + links, "", "unit/backend"},
        {simulated + "[links]\nmaker_url=https://k.test\n", "", "links/map_base"},
        {simulated + "[links]\nmap_base=https://m.test\nmaker_url=\n", "", "links/maker_url"},
        {"[unit]\nbackend=networkmanager\n" + links, "[unit]\nkey=12345678\n", "unit/address"},
        {networkmanager + links, "", "unit/key"},
        {networkmanager + links, "[unit]\nkey=\n", "unit/key"},
        // Values out of their range.
        {"[unit]\nbackend=windows\n" + links, "", "unit/backend"},
        {simulated + "probe_timeout_s=soon\n" + links, "", "unit/probe_timeout_s"},
        {simulated + "probe_timeout_s=0.001\n" + links, "", "unit/probe_timeout_s"},
        {simulated + "probe_timeout_s=601\n" + links, "", "unit/probe_timeout_s"},
        {simulated + "probe_timeout_s=inf\n" + links, "", "unit/probe_timeout_s"},
        {simulated + "join_pause_ms=-5\n" + links, "", "unit/join_pause_ms"},
        {simulated + "disconnect_pause_ms=1.5\n" + links, "", "unit/disconnect_pause_ms"},
        {simulated + "restore_network=yes\n" + links, "", "unit/restore_network"},
        {simulated + "join_wait=asap\n" + links, "", "unit/join_wait"},
        {simulated + "join_wait=Until-Answer\n" + links, "", "unit/join_wait"},
        {simulated + "address=file:///dev/zero\n" + links, "", "unit/address"},
        {simulated + "address=192.168.4.1\n" + links, "", "unit/address"},
        {simulated + links + "[mail]\nmax_attachment_mb=0\n", "", "mail/max_attachment_mb"},
        {simulated + links + "[mail]\nmax_attachment_mb=1025\n", "", "mail/max_attachment_mb"},
        {simulated + links + "[gnss]\nwait_s=0\n", "", "gnss/wait_s"},
        {simulated + links + "[gnss]\nmax_error_m=50m\n", "", "gnss/max_error_m"},
        // Forms checked when the file is read, not when the value is used.
        {simulated + links + "[gnss]\ngpsd=host:99999\n", "", "gnss/gpsd"},
        {simulated + links + "[gnss]\ngpsd=host name\n", "", "gnss/gpsd"},
        {simulated + links + "[mail]\nserver=host:99999\n", "", "mail/server"},
        {simulated + links + "[mail]\nserver=:25\n", "", "mail/server"},
        {simulated + links + "[mail]\nserver=smtps://host:0\n", "", "mail/server"},
        {simulated + links + "[mail]\nserver=smtps://\n", "", "mail/server"},
        {simulated + links + "[mail]\nsender=not an address\n", "", "mail/sender"},
        {simulated + links + "[mail]\nsender=\"a> NOTIFY=SUCCESS <b\"@example.org\n", "", "mail/sender"},
        {simulated + links + "[mail]\nrecipient=a@[x>]\n", "", "mail/recipient"},
        {simulated + links + "[mail]\nca_file=missing.pem\n", "", "mail/ca_file"},
        {simulated + "[links]\nmap_base=javascript:alert(1)\nmaker_url=https://k.test\n", "",
         "links/map_base"},
        {simulated + "[links]\nmap_base=https://m.test\nmaker_url=https://\n", "", "links/maker_url"},
        {simulated + "[links]\nmap_base=https://a@m.test\nmaker_url=https://k.test\n", "", "links/map_base"},
        {simulated + "[links]\nmap_base=https://m.test/<script>\" x\nmaker_url=https://k.test\n", "",
         "links/map_base"},
        {simulated + "address=http://:80/\n" + links, "", "unit/address"},
        // Keys that do not belong.
        {simulated + links + "[mail]\npasswrd=x\n", "", "mail/passwrd"},
        {simulated + links + "[mail]\npassword=x\n", "", "mail/password"},
        {simulated + links, "[mail]\nsender=a@test\n", "mail/sender"},
        {simulated + links + "[unit]\nbackend=simulated\n", "", "unit/backend"},
    };
    testing::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings + "--\n" + c.secrets);
        writeFile(dir.path() / "settings.ini", c.settings);
        // Secrets left by an earlier case could supply the very key whose absence the next case is
        // about.
        fs::remove(dir.path() / "secrets.ini");
        if (!c.secrets.empty())
            writeFile(dir.path() / "secrets.ini", c.secrets);
        const std::string text = refusalOf(dir.path() / "settings.ini");
        // Both file names end in ini, so this holds whichever of the two the message is about.
        EXPECT_NE(text.find("ini"), std::string::npos) << text;
        EXPECT_NE(text.find(c.mentions), std::string::npos) << text;
    }
}

TEST(Settings, MalformedLinesNameTheLine) {
    // In order: a section that is not closed, a section without a name, a key ahead of the first
    // section, a line without an equals sign, and an equals sign without a key.
    const char* const texts[] = {
        "[unit\nbackend=simulated\n",  "[]\nbackend=simulated\n", "backend=simulated\n",
        "[unit]\nbackend simulated\n", "[unit]\n=simulated\n",
    };
    testing::TempDir dir;
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        writeFile(dir.path() / "settings.ini", text);
        const std::string refusal = refusalOf(dir.path() / "settings.ini");
        EXPECT_NE(refusal.find("settings.ini: line "), std::string::npos) << refusal;
    }
    // The array keeps the zero byte in the middle of the text. A string built from a plain pointer
    // would end there and leave out the part under test.
    const char withNul[] = "[unit]\nbackend=simulated\n\0x\n";
    // sizeof counts the terminator the compiler adds, so one is taken off to write only the bytes
    // of the literal.
    writeFile(dir.path() / "settings.ini", std::string(withNul, sizeof withNul - 1));
    EXPECT_NE(refusalOf(dir.path() / "settings.ini").find("NUL"), std::string::npos);
}

// Only small regular files are read; nothing at a path may block or swallow the program.
TEST(Settings, FilesThatAreNotSmallRegularFilesAreRefused) {
    // The file name and the mentioned text are checked separately, so the wording between them may
    // change.
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make; // makes settings.ini and secrets.ini in the folder
        const char* file;
        const char* mentions;
    };
    // Gives the secrets cases settings that load, so that the refusal can only come from
    // secrets.ini.
    const auto settingsOnly = [](const fs::path& dir) { writeFile(dir / "settings.ini", requiredKeys); };
    const std::vector<Case> cases{
        {"settings missing", [](const fs::path&) {}, "settings.ini", "not found"},
        {"settings is a folder", [](const fs::path& d) { fs::create_directory(d / "settings.ini"); },
         "settings.ini", "is a folder"},
        {"settings is a link to nothing",
         [](const fs::path& d) { fs::create_symlink(d / "gone.ini", d / "settings.ini"); }, "settings.ini",
         "does not exist"},
        {"settings is a FIFO", [](const fs::path& d) { ::mkfifo((d / "settings.ini").c_str(), 0600); },
         "settings.ini", "not a regular file"},
        {"settings too large",
         [](const fs::path& d) {
             // The required keys come on top of a filler as long as the limit, which makes the
             // file too large by exactly their length. The semicolons form one comment line, so
             // size is the only objection.
             writeFile(d / "settings.ini", requiredKeys + std::string(settingsFileLimit, ';'));
         },
         "settings.ini", "larger than"},
        {"secrets is a FIFO",
         [&](const fs::path& d) {
             settingsOnly(d);
             ::mkfifo((d / "secrets.ini").c_str(), 0600);
         },
         "secrets.ini", "not a regular file"},
        {"secrets is a link to nothing",
         [&](const fs::path& d) {
             settingsOnly(d);
             // A missing secrets.ini would be accepted with these settings, but a link whose
             // target is gone is an error and not the same as no file.
             fs::create_symlink(d / "gone.ini", d / "secrets.ini");
         },
         "secrets.ini", "does not exist"},
        {"secrets is a folder",
         [&](const fs::path& d) {
             settingsOnly(d);
             fs::create_directory(d / "secrets.ini");
         },
         "secrets.ini", "is a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, because a FIFO, a folder or a link left at the same name
        // would get in the way of the next one.
        testing::TempDir dir;
        c.make(dir.path());
        // Nothing ever writes to the FIFOs, so a loader that opened one with an ordinary blocking
        // read would hang here rather than fail.
        const std::string text = refusalOf(dir.path() / "settings.ini");
        EXPECT_NE(text.find(c.file), std::string::npos) << text;
        EXPECT_NE(text.find(c.mentions), std::string::npos) << text;
    }
}

TEST(Settings, SecretsMayBeALinkToAPrivateFile) {
    testing::TempDir dir;
    writeFile(dir.path() / "settings.ini", requiredKeys);
    // The mode and owner that count are those of the file behind the link, and writeFile makes it
    // private to its owner.
    writeFile(dir.path() / "vault.ini", "[mail]\npassword=s3cret\n");
    fs::create_symlink(dir.path() / "vault.ini", dir.path() / "secrets.ini");
    EXPECT_EQ(loadSettingsFile(dir.path() / "settings.ini").mailPassword, "s3cret");
}

// Points the standard configuration folder at a temporary one, so these tests neither see nor
// touch the settings of the user who runs them.
class DefaultSettingsPath : public ::testing::Test {
protected:
    void SetUp() override { qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(dir_.path().string())); }
    // A variable that was unset before comes back empty, which the XDG base directory rules treat
    // like unset.
    void TearDown() override { qputenv("XDG_CONFIG_HOME", previous_); }

    testing::TempDir dir_;
    // Initialized when the fixture is constructed, which is before SetUp overwrites the variable,
    // so it holds the original value.
    QByteArray previous_ = qgetenv("XDG_CONFIG_HOME");
};

TEST_F(DefaultSettingsPath, EmbeddedDefaultWhenNothingIsThere) {
    std::ostringstream notices;
    // No path is given, so the loader looks in the standard place, finds nothing and falls back to
    // its built-in settings.
    const Settings s = loadSettings(std::nullopt, notices);
    EXPECT_EQ(s.origin, "embedded default");
    EXPECT_EQ(s.unitBackend, UnitBackend::Simulated);
    EXPECT_EQ(s.mapBase, "https://maps.example.com");
    EXPECT_EQ(s.makerUrl, "https://www.example.com");
    EXPECT_FALSE(s.mailServer.has_value());
    EXPECT_EQ(s.joinPause.count(), 0);
    const std::string text = notices.str();
    // Counting line ends shows that the fallback is announced once, in a single line.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_NE(text.find("embedded default"), std::string::npos);
}

// Messages about a setting name the file to change: the one read, or where one would be read.
TEST_F(DefaultSettingsPath, MessagesNameTheSettingsFile) {
    std::ostringstream notices;
    const Settings embedded = loadSettings(std::nullopt, notices);
    // The standard place is a survey-form folder below the configuration folder. It is not created
    // here, which is why the message says that the file is not there yet.
    const std::string standard = (dir_.path() / "survey-form" / "settings.ini").string();
    EXPECT_EQ(settingsFileText(embedded), "the settings file " + standard + " (not there yet)");
    EXPECT_EQ(secretsFilePath(embedded), dir_.path() / "survey-form" / "secrets.ini");

    // Setting origin by hand is enough: both functions work from that path, and no such file has
    // to exist. The secrets path is always expected beside the settings file.
    Settings read;
    read.origin = (dir_.path() / "site" / "settings.ini").string();
    EXPECT_EQ(settingsFileText(read), "the settings file " + read.origin);
    EXPECT_EQ(secretsFilePath(read), dir_.path() / "site" / "secrets.ini");
}

TEST_F(DefaultSettingsPath, ALinkToNothingThereIsAnErrorNotTheEmbeddedDefault) {
    fs::create_directories(dir_.path() / "survey-form");
    // The link itself exists and only its target is missing. Falling back silently would hide that
    // the user's settings have been lost.
    fs::create_symlink(dir_.path() / "moved.ini", dir_.path() / "survey-form" / "settings.ini");
    std::ostringstream notices;
    EXPECT_THROW(loadSettings(std::nullopt, notices), SettingsError);
    // The notice about the embedded default must not appear when the load ends in an error.
    EXPECT_EQ(notices.str(), "");
}

} // namespace
} // namespace survey
