#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>

namespace survey {

/// A settings or secrets file that cannot be used; the text names the file and, where it applies, the key.
class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class UnitBackend { NetworkManager, Simulated };

/// Everything that is supplied at installation. A value that is not configured has no value here.
struct Settings {
    /// Where the values came from: the settings file's path, or "embedded default".
    std::string origin;

    std::optional<std::string> defaultSurveyor; // survey/default_surveyor

    UnitBackend unitBackend = UnitBackend::Simulated; // unit/backend
    std::optional<std::string> unitAddress;           // unit/address
    std::optional<double> probeTimeoutSeconds;        // unit/probe_timeout_s
    std::chrono::milliseconds disconnectPause{1000};  // unit/disconnect_pause_ms (simulated only)
    std::chrono::milliseconds joinPause{30000};       // unit/join_pause_ms (simulated only)
    std::optional<std::string> unitKey;               // secret unit/key

    std::optional<std::string> mapBase;  // links/map_base: scheme and host, no trailing slash
    std::optional<std::string> makerUrl; // links/maker_url

    std::optional<std::string> mailServer;    // mail/server
    std::optional<std::string> mailSender;    // mail/sender
    std::optional<std::string> mailRecipient; // mail/recipient
    std::optional<std::string> mailCaFile;    // mail/ca_file
    std::optional<std::string> mailPassword;  // secret mail/password
};

/// The settings file used when none is named: settings.ini in the user's configuration folder.
std::filesystem::path defaultSettingsPath();

/// Reads `file` (an INI file) and the secrets.ini beside it.
/// A missing secrets file means no secrets; a secrets file readable by group or others is refused.
/// Throws SettingsError for a file that cannot be read or parsed, or a value that is out of range.
Settings loadSettingsFile(const std::filesystem::path& file);

/// The settings for this run: `file` when given (it must exist), otherwise the default path when a file
/// exists there, otherwise the embedded default (simulated unit, placeholder links, no mail), announced
/// with one line on `notices`.
Settings loadSettings(const std::optional<std::filesystem::path>& file, std::ostream& notices);

/// The built-in demonstration settings: a simulated unit without waits, placeholder links, mail unconfigured.
Settings embeddedDefaultSettings();

} // namespace survey
