/*
 * Turns a settings file and the secrets.ini beside it into one Settings value, or stops with a
 * SettingsError at the first thing it cannot accept. The text of a file is read whole under a size
 * limit, its ownership and permissions are judged, and only then is it parsed into an IniValues. A
 * single table of keys drives the rest: each entry knows which of the two files its key belongs to
 * and carries the function that checks the value and stores it. The settings file goes first,
 * because checks on the secrets depend on the backend it chose. Without a named or a standard
 * file, a built-in demonstration configuration is used.
 */
#include "settings.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <map>
#include <string_view>

#include "bounded_file.h"
#include "core/mailbox.h"
#include "host_port.h"
#include "ini_text.h"
#include "mail_server_address.h"
#include "number_parsing.h"
#include "owner_only_file.h"
#include "user_folders.h"
#include "utf8_path.h"

namespace survey {

namespace {

constexpr double shortestProbeSeconds = 1;
constexpr double longestProbeSeconds = 600;
// Derived from the byte limit so that the two cannot drift apart: 1024 MiB is 1073741824 bytes,
// and shifted right by 20 bits gives 1024. Signed, because wholeNumber compares signed bounds.
constexpr auto largestAttachmentMb = static_cast<std::int64_t>(largestAttachmentLimit >> 20);

/// The values of one settings or secrets file, checked against the keys that file may hold.
class IniValues {
public:
    // The members are initialised in the order they are declared, and parsing uses file_, so file_
    // must stay declared before values_.
    IniValues(const std::filesystem::path& file, const std::string& text)
        : file_(utf8FromPath(file)), folder_(file.parent_path()), values_(parseIniText(text, file_)) {}

    /// Refuses a key that is not in `isKnown`, naming `otherFile` for one that `belongsElsewhere`.
    void refuseUnknownKeys(auto isKnown, auto belongsElsewhere, const char* otherFile) const {
        // The map is walked in key order and refuse throws, so one call reports at most one key:
        // the first bad one by name, not by its place in the file. A key with an empty value is
        // judged here too.
        for (const auto& [key, value] : values_) {
            if (isKnown(key))
                continue;
            // Tested before the general refusal, so that a secret put in the settings file is told
            // where it belongs instead of being called unknown.
            if (belongsElsewhere(key))
                refuse(key, std::string("belongs in ") + otherFile);
            refuse(key, "unknown key");
        }
    }

    /// The value, or none when the key is absent or empty.
    std::optional<std::string> text(const std::string& key) const {
        // Treating an empty value as absent here gives the other readers the same rule: they start
        // from this method, so "join_pause_ms=" under unit leaves the default in place.
        const auto found = values_.find(key);
        if (found == values_.end() || found->second.empty())
            return std::nullopt;
        return found->second;
    }

    // `why` is put straight after the word "required" and so must begin with a blank: " with
    // unit/backend=wlan" gives "required with unit/backend=wlan, but not set".
    std::string required(const std::string& key, const std::string& why = {}) const {
        auto value = text(key);
        if (!value)
            refuse(key, "required" + why + ", but not set");
        return *value;
    }

    // Both bounds are included. An absent key gives none rather than an error, which lets the
    // caller keep the default already in Settings.
    std::optional<std::int64_t> wholeNumber(const std::string& key, std::int64_t least,
                                            std::int64_t most) const {
        const auto value = text(key);
        if (!value)
            return std::nullopt;
        const auto number = parseDecimalInteger(*value);
        // A number too large for 64 bits has no parsed value, so it ends in the same refusal as
        // text that is not a number.
        if (!number || *number < least || *number > most)
            refuse(key, "expected a whole number from " + std::to_string(least) + " to " +
                            std::to_string(most) + ", got '" + *value + "'");
        return number;
    }

    std::optional<double> seconds(const std::string& key, double least, double most) const {
        return number(key, least, most, "seconds");
    }

    // Both bounds are included. The refusal shows them rounded to whole numbers, so a fractional
    // bound would be misreported to the operator.
    std::optional<double> number(const std::string& key, double least, double most,
                                 const std::string& unit) const {
        const auto value = text(key);
        if (!value)
            return std::nullopt;
        const auto number = parseDecimalReal(*value);
        // The parser accepts "nan", and comparing NaN with either bound yields false, so without
        // the isfinite test it would slip through the range check.
        if (!number || !std::isfinite(*number) || *number < least || *number > most)
            refuse(key, "expected a number of " + unit + " from " + std::to_string(std::lround(least)) +
                            " to " + std::to_string(std::lround(most)) + ", got '" + *value + "'");
        return number;
    }

    std::optional<bool> yesNo(const std::string& key) const {
        const auto value = text(key);
        if (!value)
            return std::nullopt;
        // Compared exactly: "True", "yes" and "1" are refused, not read as one of the two values.
        if (*value != "true" && *value != "false")
            refuse(key, "expected true or false, got '" + *value + "'");
        return *value == "true";
    }

    UnitBackend backend(const std::string& key) const {
        const std::string value = required(key, " (networkmanager, wlan or simulated)");
        if (value == "networkmanager")
            return UnitBackend::NetworkManager;
        if (value == "wlan")
            return UnitBackend::WindowsWlan;
        if (value == "simulated")
            return UnitBackend::Simulated;
        // No return is needed after this, since refuse never comes back; the same holds in
        // joinWait.
        refuse(key, "unknown backend '" + value + "' (expected networkmanager, wlan or simulated)");
    }

    std::optional<JoinWait> joinWait(const std::string& key) const {
        const auto value = text(key);
        if (!value)
            return std::nullopt;
        if (*value == "fixed")
            return JoinWait::Fixed;
        if (*value == "until-answer")
            return JoinWait::UntilAnswer;
        refuse(key, "unknown join wait '" + *value + "' (expected fixed or until-answer)");
    }

    /// An http:// or https:// address with a host (and an optional port), without blanks or control
    /// characters.
    std::optional<std::string> httpAddress(const std::string& key) const {
        auto value = text(key);
        if (!value)
            return std::nullopt;
        const std::size_t schemeEnd = value->find("://");
        // Without "://" the position is npos and this takes the whole value, which the check below
        // then refuses.
        std::string scheme = value->substr(0, schemeEnd);
        std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (schemeEnd == std::string::npos || (scheme != "http" && scheme != "https"))
            refuse(key, "expected an http:// or https:// address, got '" + *value + "'");
        // Covers the whole address, path and query included. As unsigned values, the bytes of
        // non-ASCII UTF-8 text are above 127 and are not mistaken for control characters.
        if (std::any_of(value->begin(), value->end(), [](unsigned char c) { return c <= ' ' || c == 127; }))
            refuse(key, "the address holds a blank or a control character");
        const std::size_t hostStart = schemeEnd + 3;
        const std::string authority =
            value->substr(hostStart, value->find_first_of("/?#", hostStart) - hostStart);
        // Only the authority is searched, so an '@' later in the path or query is allowed.
        if (authority.find('@') != std::string::npos)
            refuse(key, "expected an address without a user name, got '" + *value + "'");
        // Called for its refusal alone; the parsed host and port are dropped and the address is
        // handed back as text.
        hostPort(key, authority, "the address's host");
        return value;
    }

    /// `text` as host[:port] by the rules of parseHostPort; `what` names it in the refusal.
    HostPort hostPort(const std::string& key, const std::string& text, const std::string& what) const {
        try {
            return parseHostPort(text);
        } catch (const HostPortError& error) {
            // Turns the parser's error into a SettingsError that names the file and the key, which
            // the parser does not know here.
            refuse(key,
                   what + " '" + text + "' is not host[:port] with a port from 1 to 65535: " + error.what());
        }
    }

    /// The value as host[:port], checked by the rules of parseHostPort.
    std::optional<std::string> hostAndPort(const std::string& key) const {
        auto value = text(key);
        if (value)
            hostPort(key, *value, "the value");
        return value;
    }

    /// The value as a mail server, by the rules of parseMailServer: the same reading the mail takes.
    std::optional<std::string> mailServer(const std::string& key) const {
        auto value = text(key);
        if (!value)
            return std::nullopt;
        try {
            // The result is dropped on purpose: the setting stays text, and this reading only
            // brings a bad value to light while the settings load.
            static_cast<void>(readMailServer(*value));
        } catch (const HostPortError& error) {
            refuse(key, "the value '" + *value +
                            "' is not host[:port] or smtps://host[:port] with a port from 1 to 65535: " +
                            error.what());
        }
        return value;
    }

    /// The value as one mailbox, such as name@example.org.
    std::optional<std::string> mailbox(const std::string& key) const {
        auto value = text(key);
        if (!value)
            return std::nullopt;
        // A value in the optional means a fault was found, so the test succeeds on a bad mailbox.
        if (const auto fault = mailboxFault(*value))
            refuse(key, "expected a single mailbox such as name@example.org: " + *fault);
        return value;
    }

    /// The value as an existing file; a relative path is taken from the settings file's folder.
    std::optional<std::string> existingFile(const std::string& key) const {
        const auto value = text(key);
        if (!value)
            return std::nullopt;
        // Joining with an absolute path replaces the folder, so absolute values are taken as they
        // are and relative ones do not depend on the working directory.
        const std::filesystem::path file = folder_ / pathFromUtf8(*value);
        // With an error code the check returns false instead of throwing, so a file that cannot be
        // examined is also refused under its key, with the system's reason when there is one.
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file, ec))
            refuse(key,
                   "no file at " + utf8FromPath(file) + (ec ? " (" + ec.message() + ")" : std::string()));
        return utf8FromPath(file);
    }

    // Declared as not returning, which the readers above rely on: they use a value right after the
    // check that refuses its absence.
    [[noreturn]] void refuse(const std::string& key, const std::string& why) const {
        throw SettingsError(file_ + ": key " + key + ": " + why);
    }

private:
    std::string file_;
    std::filesystem::path folder_;
    std::map<std::string, std::string> values_;
};

// Every backend but NetworkManager yields "wlan", so callers must rule out Simulated first, as
// those here do.
std::string backendName(UnitBackend backend) {
    return backend == UnitBackend::NetworkManager ? "networkmanager" : "wlan";
}

/// How one key's value is checked and where it goes in the settings.
using ReadSetting = void (*)(const IniValues& ini, const std::string& key, Settings& settings);

/// One key of the settings files.
struct SettingKey {
    std::string_view name; // "group/key"
    bool secret;           // kept in secrets.ini
    // A plain function pointer, so the table's lambdas must not capture; what they need comes in
    // through the arguments.
    ReadSetting read;
};

constexpr std::int64_t longestPauseMs = 3'600'000;

/// Every key, in the order the values are read: a key's check may rely on the keys before it.
const auto settingKeys = std::to_array<SettingKey>({
    {"survey/default_surveyor", false,
     [](const IniValues& ini, const std::string& key, Settings& s) { s.defaultSurveyor = ini.text(key); }},
    {"unit/backend", false,
     [](const IniValues& ini, const std::string& key, Settings& s) { s.unitBackend = ini.backend(key); }},
    {"unit/address", false,
     [](const IniValues& ini, const std::string& key, Settings& s) {
         s.unitAddress = ini.httpAddress(key);
         // Uses the backend stored by the unit/backend entry, which must therefore stay earlier in
         // the table. With the simulated unit an address is optional, but one that is given has
         // still been checked by the line above.
         if (s.unitBackend != UnitBackend::Simulated)
             ini.required(key, " with unit/backend=" + backendName(s.unitBackend));
     }},
    {"unit/probe_timeout_s", false,
     [](const IniValues& ini, const std::string& key, Settings& s) {
         // Assigned only when the key is set; otherwise the default from Settings stands. The
         // other optional keys that have a default follow the same pattern.
         if (auto seconds = ini.seconds(key, shortestProbeSeconds, longestProbeSeconds))
             s.probeTimeoutSeconds = *seconds;
     }},
    {"unit/disconnect_pause_ms", false,
     [](const IniValues& ini, const std::string& key, Settings& s) {
         if (auto pause = ini.wholeNumber(key, 0, longestPauseMs))
             s.disconnectPause = std::chrono::milliseconds(*pause);
     }},
    {"unit/join_pause_ms", false,
     [](const IniValues& ini, const std::string& key, Settings& s) {
         if (auto pause = ini.wholeNumber(key, 0, longestPauseMs))
             s.joinPause = std::chrono::milliseconds(*pause);
     }},
    {"unit/join_wait", false,
     [](const IniValues& ini, const std::string& key, Settings& s) {
         if (auto wait = ini.joinWait(key))
             s.joinWait = *wait;
     }},
    {"unit/restore_network", false,
     [](const IniValues& ini, const std::string& key, Settings& s) {
         // The condition asks whether the key is set, not what it says: "false" enters the branch
         // and is stored as false.
         if (auto restore = ini.yesNo(key))
             s.restoreNetwork = *restore;
     }},
    {"links/map_base", false,
     [](const IniValues& ini, const std::string& key, Settings& s) {
         // httpAddress gives none for a missing key without complaint, so this call is what makes
         // the link mandatory.
         ini.required(key);
         s.mapBase = ini.httpAddress(key);
     }},
    {"links/maker_url", false,
     [](const IniValues& ini, const std::string& key, Settings& s) {
         ini.required(key);
         s.makerUrl = ini.httpAddress(key);
     }},
    {"mail/server", false,
     [](const IniValues& ini, const std::string& key, Settings& s) { s.mailServer = ini.mailServer(key); }},
    {"mail/sender", false,
     [](const IniValues& ini, const std::string& key, Settings& s) { s.mailSender = ini.mailbox(key); }},
    {"mail/recipient", false,
     [](const IniValues& ini, const std::string& key, Settings& s) { s.mailRecipient = ini.mailbox(key); }},
    {"mail/user", false,
     [](const IniValues& ini, const std::string& key, Settings& s) { s.mailUser = ini.text(key); }},
    {"mail/ca_file", false,
     [](const IniValues& ini, const std::string& key, Settings& s) { s.mailCaFile = ini.existingFile(key); }},
    {"mail/max_attachment_mb", false,
     [](const IniValues& ini, const std::string& key, Settings& s) {
         // Widened before the shift from MiB to bytes: 7 becomes 7340032, and the largest value,
         // 1024, becomes 1073741824.
         if (auto megabytes = ini.wholeNumber(key, 1, largestAttachmentMb))
             s.mailAttachmentLimit = static_cast<std::uintmax_t>(*megabytes) << 20;
     }},
    {"gnss/gpsd", false,
     [](const IniValues& ini, const std::string& key, Settings& s) {
         if (auto gpsd = ini.hostAndPort(key))
             s.gnssGpsd = *gpsd;
     }},
    {"gnss/nmea", false,
     [](const IniValues& ini, const std::string& key, Settings& s) { s.gnssNmea = ini.text(key); }},
    {"gnss/nmea_baud", false,
     [](const IniValues& ini, const std::string& key, Settings& s) {
         // The upper bound also keeps the number within an int, so the cast loses nothing.
         if (auto baud = ini.wholeNumber(key, 1200, 921600))
             s.gnssNmeaBaud = static_cast<int>(*baud);
     }},
    {"gnss/wait_s", false,
     [](const IniValues& ini, const std::string& key, Settings& s) {
         // Fractions of a second are kept to the nearest millisecond: 2.5 becomes 2500 ms.
         if (auto wait = ini.seconds(key, 1, 600))
             s.gnssWait = std::chrono::round<std::chrono::milliseconds>(std::chrono::duration<double>(*wait));
     }},
    {"gnss/max_error_m", false,
     [](const IniValues& ini, const std::string& key, Settings& s) {
         if (auto error = ini.number(key, 1, 10000, "metres"))
             s.gnssMaxErrorM = *error;
     }},
    {"unit/key", true,
     [](const IniValues& ini, const std::string& key, Settings& s) {
         s.unitKey = ini.text(key);
         // The backend comes from the settings file, so that file must have been read into the
         // same Settings before the secrets.
         if (s.unitBackend != UnitBackend::Simulated)
             s.unitKey = ini.required(key, " with unit/backend=" + backendName(s.unitBackend));
     }},
    {"mail/password", true,
     [](const IniValues& ini, const std::string& key, Settings& s) { s.mailPassword = ini.text(key); }},
});

/// Whether `name` is one of the keys of the secrets file (`secret`) or of the settings file.
bool isKey(std::string_view name, bool secret) {
    // Name and kind must both match, which lets readKeys ask the same question twice: once for the
    // file at hand and once for the other one.
    return std::any_of(settingKeys.begin(), settingKeys.end(),
                       [&](const SettingKey& key) { return key.name == name && key.secret == secret; });
}

/// Checks the keys of one file and reads their values into `settings`.
void readKeys(const IniValues& ini, bool secrets, Settings& settings) {
    // Runs before any value is read, so a misspelt or misplaced key is reported ahead of a bad
    // value, and `settings` is still untouched by this file.
    ini.refuseUnknownKeys([&](const std::string& name) { return isKey(name, secrets); },
                          [&](const std::string& name) { return isKey(name, !secrets); },
                          secrets ? "settings.ini" : "secrets.ini");
    // Goes through the table, not the keys found in the file, so that the check of a required key
    // also runs when the key is absent.
    for (const SettingKey& key : settingKeys)
        if (key.secret == secrets)
            key.read(ini, std::string(key.name), settings);
}

std::string readSettingsText(const std::filesystem::path& file) {
    try {
        BoundedFile read = readBoundedFile(file, settingsFileLimit);
        // A NUL byte is refused before parsing, and the message names the file but no key, as none
        // has been read yet.
        if (read.bytes.find('\0') != std::string::npos)
            throw SettingsError(utf8FromPath(file) + ": holds a NUL byte; not a settings file");
        // A member of a local object is not moved from by itself on return; without std::move the
        // text would be copied.
        return std::move(read.bytes);
    } catch (const FileReadError& error) {
        throw SettingsError(error.what());
    }
}

/// Refuses a settings file that someone other than its reader could have changed: anyone who can write it
/// chooses the unit's address, the links and the mail server.
void refuseUnlessTrusted(const std::filesystem::path& file) {
    std::optional<std::string> fault;
    try {
        fault = changeableByOthers(file);
    } catch (const std::runtime_error& failure) {
        throw SettingsError(failure.what());
    }
    // The fault's wording completes the sentence begun here, "settings file is ...", so the text
    // from changeableByOthers has to fit after "is".
    if (fault)
        throw SettingsError(utf8FromPath(file) + ": settings file is " + *fault);
}

void readSecrets(const std::filesystem::path& secrets, Settings& settings) {
    if (nothingAt(secrets)) {
        // Without a file readKeys never runs, so the table's check of unit/key is repeated here by
        // hand. A missing mail password is no error: it just stays unset.
        if (settings.unitBackend != UnitBackend::Simulated)
            throw SettingsError(utf8FromPath(secrets) + ": key unit/key: required with unit/backend=" +
                                backendName(settings.unitBackend) + ", but the secrets file does not exist");
        return;
    }
    const std::string text = readSettingsText(secrets);
    std::optional<std::string> others;
    try {
        others = notOwnedByReader(secrets);
        // Access is judged only once the owner is known to be the reader, so a file with both
        // faults is reported for its owner.
        if (!others)
            others = accessByOthers(secrets);
    } catch (const std::runtime_error& failure) {
        throw SettingsError(failure.what());
    }
    if (others)
        throw SettingsError(utf8FromPath(secrets) + ": secrets file is " + *others);
    // Parsing waits until the checks above have passed, so a secrets file open to others is
    // refused for that, not for its contents.
    readKeys(IniValues(secrets, text), true, settings);
}

} // namespace

std::filesystem::path defaultSettingsPath() {
    return userSettingsRoot() / "survey-form" / "settings.ini";
}

namespace {

std::filesystem::path settingsFilePath(const Settings& settings) {
    // The origin doubles as a marker: the embedded default stands for the standard path, and any
    // other origin is the UTF-8 path that loadSettingsFile stored, turned back into a path.
    return settings.origin == embeddedDefaultOrigin ? defaultSettingsPath() : pathFromUtf8(settings.origin);
}

} // namespace

std::string settingsFileText(const Settings& settings) {
    return "the settings file " + utf8FromPath(settingsFilePath(settings)) +
           (settings.origin == embeddedDefaultOrigin ? " (not there yet)" : "");
}

std::filesystem::path secretsFilePath(const Settings& settings) {
    // The file name must match the one loadSettingsFile reads, or messages would point to a file
    // that is not used.
    return settingsFilePath(settings).parent_path() / "secrets.ini";
}

Settings loadSettingsFile(const std::filesystem::path& file) {
    Settings settings;
    settings.origin = utf8FromPath(file);
    const std::string text = readSettingsText(file);
    // Comes after the read but before the parse, so no value from a file that others can change
    // reaches `settings`.
    refuseUnlessTrusted(file);
    readKeys(IniValues(file, text), false, settings);
    // Has to come last: whether unit/key is required depends on the backend that readKeys has just
    // stored.
    readSecrets(file.parent_path() / "secrets.ini", settings);
    return settings;
}

Settings embeddedDefaultSettings() {
    Settings settings;
    settings.origin = embeddedDefaultOrigin;
    settings.unitBackend = UnitBackend::Simulated;
    // Both pauses are set to zero because Settings would otherwise bring its waits of 1 and 30
    // seconds to a simulated unit.
    settings.disconnectPause = std::chrono::milliseconds(0);
    settings.joinPause = std::chrono::milliseconds(0);
    settings.mapBase = "https://maps.example.com";
    settings.makerUrl = "https://www.example.com";
    return settings;
}

Settings loadSettings(const std::optional<std::filesystem::path>& file, std::ostream& notices) {
    // A file that was named is never replaced by a fallback: if it is missing, loading it fails
    // with a SettingsError.
    if (file)
        return loadSettingsFile(*file);
    const auto standard = defaultSettingsPath();
    // Anything at the standard path, even a link to nothing, is meant as the settings file.
    if (!nothingAt(standard))
        return loadSettingsFile(standard);
    // Reached only when nothing is at the standard path; a file there that is faulty raises an
    // error instead of falling back to the demonstration values.
    notices << "survey-form: no settings file at " << utf8FromPath(standard)
            << "; using the embedded default (simulated unit, example links, mail not configured)\n";
    return embeddedDefaultSettings();
}

} // namespace survey
