#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/errors.h"

namespace survey {

/// A settings or secrets file that cannot be used; the text names the file and, where it applies, the key.
class SettingsError : public EnvironmentError {
public:
    using EnvironmentError::EnvironmentError;
};

enum class UnitBackend { NetworkManager, WindowsWlan, Simulated };

/// How the unit link waits after joining the unit's network: the whole join pause and then one probe
/// (Fixed), or probing about once a second and going on at the first answer (UntilAnswer).
enum class JoinWait { Fixed, UntilAnswer };

/// The origin of the embedded demonstration settings.
inline constexpr std::string_view embeddedDefaultOrigin = "embedded default";

/// Everything that is supplied at installation. A value that is not configured has no value here; a key
/// with a written-down default holds that default.
struct Settings {
    /// Where the values came from: the settings file's path, or "embedded default".
    std::string origin;

    std::optional<std::string> defaultSurveyor; // survey/default_surveyor

    UnitBackend unitBackend = UnitBackend::Simulated; // unit/backend (required in a file)
    std::optional<std::string> unitAddress;           // unit/address (required for networkmanager)
    double probeTimeoutSeconds = 10.0;                // unit/probe_timeout_s, 1 to 600
    std::chrono::milliseconds disconnectPause{1000};  // unit/disconnect_pause_ms (simulated only)
    std::chrono::milliseconds joinPause{30000};       // unit/join_pause_ms (simulated only)
    JoinWait joinWait = JoinWait::Fixed;              // unit/join_wait: fixed or until-answer
    std::optional<std::string> unitKey;               // secret unit/key (required for networkmanager)
    bool restoreNetwork = true; // unit/restore_network: hand the adapter back to its network after the probe

    std::optional<std::string> mapBase;  // links/map_base (required): scheme and host, no trailing slash
    std::optional<std::string> makerUrl; // links/maker_url (required)

    std::optional<std::string> mailServer;    // mail/server
    std::optional<std::string> mailSender;    // mail/sender
    std::optional<std::string> mailRecipient; // mail/recipient
    std::optional<std::string> mailUser;      // mail/user: the login name (default: the sender)
    std::optional<std::string> mailCaFile;    // mail/ca_file
    // mail/max_attachment_mb, 1 to 1024, in bytes here. The default keeps the whole message, Base64 and line
    // breaks counted, under the common 10 MB limit of mail servers.
    std::uintmax_t mailAttachmentLimit = 7u << 20;
    std::optional<std::string> mailPassword; // secret mail/password

    std::string gnssGpsd = "localhost:2947";   // gnss/gpsd: host[:port] of the gpsd daemon
    std::optional<std::string> gnssNmea;       // gnss/nmea: serial port or tcp://host:port of NMEA sentences
    int gnssNmeaBaud = 4800;                   // gnss/nmea_baud, 1200 to 921600: the serial port's speed
    std::chrono::milliseconds gnssWait{20000}; // gnss/wait_s, 1 to 600: longest wait for a fix
    double gnssMaxErrorM = 50;                 // gnss/max_error_m, 1 to 10000: largest horizontal error taken
};

/// The largest report that mail/max_attachment_mb can allow, in bytes (1024 MiB).
inline constexpr std::uintmax_t largestAttachmentLimit = std::uintmax_t{1024} << 20;

/// The largest settings or secrets file that is read, in bytes.
inline constexpr std::uintmax_t settingsFileLimit = 64 * 1024;

/// The settings file used when none is named: settings.ini in the user's configuration folder.
std::filesystem::path defaultSettingsPath();

/// "the settings file <path>": the file the values came from, or, for the embedded default, the file
/// at the default path where they would be read ("... (not there yet)"). Messages about a setting end with
/// it.
std::string settingsFileText(const Settings& settings);

/// The secrets file that goes with the settings: secrets.ini beside the settings file.
std::filesystem::path secretsFilePath(const Settings& settings);

/// Reads `file` and the secrets.ini beside it, both in the literal INI dialect of parseIniText.
/// A missing secrets file means no secrets; a secrets file that group or others can access, or that is not
/// a regular file, is refused. Throws SettingsError naming the file and, where it applies, the key: for a
/// file that cannot be read or parsed or is larger than settingsFileLimit, an unknown key, a value out of
/// its range, and a required key that is missing or empty (an empty value counts as not set).
Settings loadSettingsFile(const std::filesystem::path& file);

/// The settings for this run: `file` when given (it must exist), otherwise the default path when a file
/// exists there, otherwise the embedded default (simulated unit, placeholder links, no mail), announced
/// with one line on `notices`.
Settings loadSettings(const std::optional<std::filesystem::path>& file, std::ostream& notices);

/// The built-in demonstration settings: a simulated unit without waits, placeholder links, mail unconfigured.
Settings embeddedDefaultSettings();

} // namespace survey
