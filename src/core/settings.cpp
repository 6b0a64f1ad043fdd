#include "settings.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <map>
#include <string_view>

#include "bounded_file.h"
#include "ini_text.h"
#include "number_parsing.h"
#include "owner_only_file.h"
#include "user_folders.h"
#include "utf8_path.h"

namespace survey {

namespace {

constexpr double shortestProbeSeconds = 1;
constexpr double longestProbeSeconds = 600;
constexpr std::int64_t largestAttachmentMb = 1024;

/// The values of one settings or secrets file, checked against the keys that file may hold.
class IniValues {
public:
    IniValues(const std::filesystem::path& file, const std::string& text)
        : file_(utf8FromPath(file)), values_(parseIniText(text, file_)) {}

    /// Refuses a key that is not in `isKnown`, naming `otherFile` for one that `belongsElsewhere`.
    void refuseUnknownKeys(auto isKnown, auto belongsElsewhere, const char* otherFile) const {
        for (const auto& [key, value] : values_) {
            if (isKnown(key))
                continue;
            if (belongsElsewhere(key))
                refuse(key, std::string("belongs in ") + otherFile);
            refuse(key, "unknown key");
        }
    }

    /// The value, or none when the key is absent or empty.
    std::optional<std::string> text(const std::string& key) const {
        const auto found = values_.find(key);
        if (found == values_.end() || found->second.empty())
            return std::nullopt;
        return found->second;
    }

    std::string required(const std::string& key, const std::string& why = {}) const {
        auto value = text(key);
        if (!value)
            refuse(key, "required" + why + ", but not set");
        return *value;
    }

    std::optional<std::int64_t> wholeNumber(const std::string& key, std::int64_t least,
                                            std::int64_t most) const {
        const auto value = text(key);
        if (!value)
            return std::nullopt;
        const auto number = parseDecimalInteger(*value);
        if (!number || *number < least || *number > most)
            refuse(key, "expected a whole number from " + std::to_string(least) + " to " +
                            std::to_string(most) + ", got '" + *value + "'");
        return number;
    }

    std::optional<double> seconds(const std::string& key, double least, double most) const {
        return number(key, least, most, "seconds");
    }

    std::optional<double> number(const std::string& key, double least, double most,
                                 const std::string& unit) const {
        const auto value = text(key);
        if (!value)
            return std::nullopt;
        const auto number = parseDecimalReal(*value);
        if (!number || !std::isfinite(*number) || *number < least || *number > most)
            refuse(key, "expected a number of " + unit + " from " + std::to_string(std::lround(least)) +
                            " to " + std::to_string(std::lround(most)) + ", got '" + *value + "'");
        return number;
    }

    UnitBackend backend(const std::string& key) const {
        const std::string value = required(key, " (networkmanager, wlan or simulated)");
        if (value == "networkmanager")
            return UnitBackend::NetworkManager;
        if (value == "wlan")
            return UnitBackend::WindowsWlan;
        if (value == "simulated")
            return UnitBackend::Simulated;
        refuse(key, "unknown backend '" + value + "' (expected networkmanager, wlan or simulated)");
    }

    std::optional<std::string> httpAddress(const std::string& key) const {
        auto value = text(key);
        if (!value)
            return std::nullopt;
        std::string scheme = value->substr(0, value->find("://"));
        std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (value->find("://") == std::string::npos || (scheme != "http" && scheme != "https"))
            refuse(key, "expected an http:// or https:// address, got '" + *value + "'");
        return value;
    }

    [[noreturn]] void refuse(const std::string& key, const std::string& why) const {
        throw SettingsError(file_ + ": key " + key + ": " + why);
    }

private:
    std::string file_;
    std::map<std::string, std::string> values_;
};

std::string backendName(UnitBackend backend) {
    return backend == UnitBackend::NetworkManager ? "networkmanager" : "wlan";
}

/// How one key's value is checked and where it goes in the settings.
using ReadSetting = void (*)(const IniValues& ini, const std::string& key, Settings& settings);

/// One key of the settings files.
struct SettingKey {
    std::string_view name; // "group/key"
    bool secret;           // kept in secrets.ini
    ReadSetting read;
};

constexpr std::int64_t longestPauseMs = 3'600'000;

/// Every key, in the order the values are read: a key's check may rely on the keys before it.
const std::array<SettingKey, 20> settingKeys{{
    {"survey/default_surveyor", false,
     [](const IniValues& ini, const std::string& key, Settings& s) { s.defaultSurveyor = ini.text(key); }},
    {"unit/backend", false,
     [](const IniValues& ini, const std::string& key, Settings& s) { s.unitBackend = ini.backend(key); }},
    {"unit/address", false,
     [](const IniValues& ini, const std::string& key, Settings& s) {
         s.unitAddress = ini.httpAddress(key);
         if (s.unitBackend != UnitBackend::Simulated)
             ini.required(key, " with unit/backend=" + backendName(s.unitBackend));
     }},
    {"unit/probe_timeout_s", false,
     [](const IniValues& ini, const std::string& key, Settings& s) {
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
    {"links/map_base", false,
     [](const IniValues& ini, const std::string& key, Settings& s) { s.mapBase = ini.required(key); }},
    {"links/maker_url", false,
     [](const IniValues& ini, const std::string& key, Settings& s) { s.makerUrl = ini.required(key); }},
    {"mail/server", false,
     [](const IniValues& ini, const std::string& key, Settings& s) { s.mailServer = ini.text(key); }},
    {"mail/sender", false,
     [](const IniValues& ini, const std::string& key, Settings& s) { s.mailSender = ini.text(key); }},
    {"mail/recipient", false,
     [](const IniValues& ini, const std::string& key, Settings& s) { s.mailRecipient = ini.text(key); }},
    {"mail/ca_file", false,
     [](const IniValues& ini, const std::string& key, Settings& s) { s.mailCaFile = ini.text(key); }},
    {"mail/max_attachment_mb", false,
     [](const IniValues& ini, const std::string& key, Settings& s) {
         if (auto megabytes = ini.wholeNumber(key, 1, largestAttachmentMb))
             s.mailAttachmentLimit = static_cast<std::uintmax_t>(*megabytes) << 20;
     }},
    {"gnss/gpsd", false,
     [](const IniValues& ini, const std::string& key, Settings& s) {
         if (auto gpsd = ini.text(key))
             s.gnssGpsd = *gpsd;
     }},
    {"gnss/nmea", false,
     [](const IniValues& ini, const std::string& key, Settings& s) { s.gnssNmea = ini.text(key); }},
    {"gnss/nmea_baud", false,
     [](const IniValues& ini, const std::string& key, Settings& s) {
         if (auto baud = ini.wholeNumber(key, 1200, 921600))
             s.gnssNmeaBaud = static_cast<int>(*baud);
     }},
    {"gnss/wait_s", false,
     [](const IniValues& ini, const std::string& key, Settings& s) {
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
         if (s.unitBackend != UnitBackend::Simulated)
             s.unitKey = ini.required(key, " with unit/backend=" + backendName(s.unitBackend));
     }},
    {"mail/password", true,
     [](const IniValues& ini, const std::string& key, Settings& s) { s.mailPassword = ini.text(key); }},
}};

/// Whether `name` is one of the keys of the secrets file (`secret`) or of the settings file.
bool isKey(std::string_view name, bool secret) {
    return std::any_of(settingKeys.begin(), settingKeys.end(),
                       [&](const SettingKey& key) { return key.name == name && key.secret == secret; });
}

/// Checks the keys of one file and reads their values into `settings`.
void readKeys(const IniValues& ini, bool secrets, Settings& settings) {
    ini.refuseUnknownKeys([&](const std::string& name) { return isKey(name, secrets); },
                          [&](const std::string& name) { return isKey(name, !secrets); },
                          secrets ? "settings.ini" : "secrets.ini");
    for (const SettingKey& key : settingKeys)
        if (key.secret == secrets)
            key.read(ini, std::string(key.name), settings);
}

std::string readSettingsText(const std::filesystem::path& file) {
    try {
        BoundedFile read = readBoundedFile(file, settingsFileLimit);
        if (read.bytes.find('\0') != std::string::npos)
            throw SettingsError(utf8FromPath(file) + ": holds a NUL byte; not a settings file");
        return std::move(read.bytes);
    } catch (const FileReadError& error) {
        throw SettingsError(error.what());
    }
}

void readSecrets(const std::filesystem::path& secrets, Settings& settings) {
    if (nothingAt(secrets)) {
        if (settings.unitBackend != UnitBackend::Simulated)
            throw SettingsError(utf8FromPath(secrets) + ": key unit/key: required with unit/backend=" +
                                backendName(settings.unitBackend) + ", but the secrets file does not exist");
        return;
    }
    const std::string text = readSettingsText(secrets);
    std::optional<std::string> others;
    try {
        others = accessByOthers(secrets);
    } catch (const std::runtime_error& failure) {
        throw SettingsError(failure.what());
    }
    if (others)
        throw SettingsError(utf8FromPath(secrets) + ": secrets file is " + *others);
    readKeys(IniValues(secrets, text), true, settings);
}

} // namespace

std::filesystem::path defaultSettingsPath() {
    return userSettingsRoot() / "survey-form" / "settings.ini";
}

Settings loadSettingsFile(const std::filesystem::path& file) {
    Settings settings;
    settings.origin = utf8FromPath(file);
    readKeys(IniValues(file, readSettingsText(file)), false, settings);
    readSecrets(file.parent_path() / "secrets.ini", settings);
    return settings;
}

Settings embeddedDefaultSettings() {
    Settings settings;
    settings.origin = "embedded default";
    settings.unitBackend = UnitBackend::Simulated;
    settings.disconnectPause = std::chrono::milliseconds(0);
    settings.joinPause = std::chrono::milliseconds(0);
    settings.mapBase = "https://maps.example.com";
    settings.makerUrl = "https://www.example.com";
    return settings;
}

Settings loadSettings(const std::optional<std::filesystem::path>& file, std::ostream& notices) {
    if (file)
        return loadSettingsFile(*file);
    const auto standard = defaultSettingsPath();
    // Anything at the standard path, even a link to nothing, is meant as the settings file.
    if (!nothingAt(standard))
        return loadSettingsFile(standard);
    notices << "survey-form: no settings file at " << utf8FromPath(standard)
            << "; using the embedded default (simulated unit, example links, mail not configured)\n";
    return embeddedDefaultSettings();
}

} // namespace survey
