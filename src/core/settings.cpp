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

constexpr std::array<std::string_view, 16> settingsKeys{"survey/default_surveyor",
                                                        "unit/backend",
                                                        "unit/address",
                                                        "unit/probe_timeout_s",
                                                        "unit/disconnect_pause_ms",
                                                        "unit/join_pause_ms",
                                                        "links/map_base",
                                                        "links/maker_url",
                                                        "mail/server",
                                                        "mail/sender",
                                                        "mail/recipient",
                                                        "mail/ca_file",
                                                        "mail/max_attachment_mb",
                                                        "gnss/gpsd",
                                                        "gnss/wait_s",
                                                        "gnss/max_error_m"};
constexpr std::array<std::string_view, 2> secretKeys{"unit/key", "mail/password"};

constexpr double shortestProbeSeconds = 1;
constexpr double longestProbeSeconds = 600;
constexpr std::int64_t largestAttachmentMb = 1024;

bool listed(const auto& keys, std::string_view key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

/// The values of one settings or secrets file, checked against the keys that file may hold.
class IniValues {
public:
    IniValues(const std::filesystem::path& file, const std::string& text)
        : file_(utf8FromPath(file)), values_(parseIniText(text, file_)) {}

    template <std::size_t N>
    void refuseUnknownKeys(const std::array<std::string_view, N>& known, const char* otherFile,
                           const auto& otherKeys) const {
        for (const auto& [key, value] : values_) {
            if (listed(known, key))
                continue;
            if (listed(otherKeys, key))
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
    const IniValues ini(secrets, text);
    ini.refuseUnknownKeys(secretKeys, "settings.ini", settingsKeys);
    settings.unitKey = ini.text("unit/key");
    settings.mailPassword = ini.text("mail/password");
    if (settings.unitBackend != UnitBackend::Simulated)
        settings.unitKey =
            ini.required("unit/key", " with unit/backend=" + backendName(settings.unitBackend));
}

void readValues(const IniValues& ini, Settings& settings) {
    ini.refuseUnknownKeys(settingsKeys, "secrets.ini", secretKeys);
    settings.defaultSurveyor = ini.text("survey/default_surveyor");
    settings.unitBackend = ini.backend("unit/backend");
    settings.unitAddress = ini.httpAddress("unit/address");
    if (settings.unitBackend != UnitBackend::Simulated)
        ini.required("unit/address", " with unit/backend=" + backendName(settings.unitBackend));
    if (auto seconds = ini.seconds("unit/probe_timeout_s", shortestProbeSeconds, longestProbeSeconds))
        settings.probeTimeoutSeconds = *seconds;
    constexpr std::int64_t longestPauseMs = 3'600'000;
    if (auto pause = ini.wholeNumber("unit/disconnect_pause_ms", 0, longestPauseMs))
        settings.disconnectPause = std::chrono::milliseconds(*pause);
    if (auto pause = ini.wholeNumber("unit/join_pause_ms", 0, longestPauseMs))
        settings.joinPause = std::chrono::milliseconds(*pause);
    settings.mapBase = ini.required("links/map_base");
    settings.makerUrl = ini.required("links/maker_url");
    settings.mailServer = ini.text("mail/server");
    settings.mailSender = ini.text("mail/sender");
    settings.mailRecipient = ini.text("mail/recipient");
    settings.mailCaFile = ini.text("mail/ca_file");
    if (auto megabytes = ini.wholeNumber("mail/max_attachment_mb", 1, largestAttachmentMb))
        settings.mailAttachmentLimit = static_cast<std::uintmax_t>(*megabytes) << 20;
    if (auto gpsd = ini.text("gnss/gpsd"))
        settings.gnssGpsd = *gpsd;
    if (auto wait = ini.seconds("gnss/wait_s", 1, 600))
        settings.gnssWait =
            std::chrono::round<std::chrono::milliseconds>(std::chrono::duration<double>(*wait));
    if (auto error = ini.number("gnss/max_error_m", 1, 10000, "metres"))
        settings.gnssMaxErrorM = *error;
}

} // namespace

std::filesystem::path defaultSettingsPath() {
    return userSettingsRoot() / "survey-form" / "settings.ini";
}

Settings loadSettingsFile(const std::filesystem::path& file) {
    Settings settings;
    settings.origin = utf8FromPath(file);
    readValues(IniValues(file, readSettingsText(file)), settings);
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
