#include "settings.h"

#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <cmath>
#include <sys/stat.h>

#include "number_parsing.h"

namespace survey {

namespace {

std::string describe(const std::filesystem::path& file, const QString& key) {
    return file.string() + ": key " + key.toStdString();
}

class IniReader {
public:
    explicit IniReader(const std::filesystem::path& file)
        : file_(file), ini_(QString::fromStdString(file.string()), QSettings::IniFormat) {
        if (ini_.status() == QSettings::AccessError)
            throw SettingsError(file.string() + ": cannot be read");
        if (ini_.status() == QSettings::FormatError)
            throw SettingsError(file.string() + ": not a valid INI settings file");
    }

    std::optional<std::string> text(const QString& key) const {
        if (!ini_.contains(key))
            return std::nullopt;
        const QVariant value = ini_.value(key);
        // An unquoted value with commas reads back as a list; put it together again.
        if (value.typeId() == QMetaType::QStringList)
            return value.toStringList().join(QStringLiteral(", ")).toStdString();
        return value.toString().toStdString();
    }

    std::optional<std::string> nonEmptyText(const QString& key) const {
        auto value = text(key);
        if (value && value->empty())
            return std::nullopt;
        return value;
    }

    std::optional<std::chrono::milliseconds> milliseconds(const QString& key) const {
        const auto value = text(key);
        if (!value)
            return std::nullopt;
        const auto number = parseDecimalInteger(*value);
        if (!number || *number < 0)
            throw SettingsError(describe(file_, key) + ": expected a whole number of milliseconds, got '" +
                                *value + "'");
        return std::chrono::milliseconds(*number);
    }

    std::optional<double> positiveSeconds(const QString& key) const {
        const auto value = text(key);
        if (!value)
            return std::nullopt;
        const auto number = parseDecimalReal(*value);
        if (!number || !std::isfinite(*number) || *number <= 0)
            throw SettingsError(describe(file_, key) + ": expected a positive number of seconds, got '" +
                                *value + "'");
        return number;
    }

    UnitBackend backend(const QString& key, UnitBackend fallback) const {
        const auto value = text(key);
        if (!value)
            return fallback;
        if (*value == "networkmanager")
            return UnitBackend::NetworkManager;
        if (*value == "simulated")
            return UnitBackend::Simulated;
        throw SettingsError(describe(file_, key) + ": unknown backend '" + *value +
                            "' (expected networkmanager or simulated)");
    }

private:
    std::filesystem::path file_;
    QSettings ini_;
};

void refuseUnlessOwnerOnly(const std::filesystem::path& secrets) {
    struct stat info {};
    if (::stat(secrets.c_str(), &info) != 0)
        throw SettingsError(secrets.string() + ": cannot be read");
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        throw SettingsError(secrets.string() +
                            ": secrets file is accessible by group or others; restrict it with chmod 600");
}

void readSecrets(const std::filesystem::path& secrets, Settings& settings) {
    std::error_code ec;
    if (!std::filesystem::exists(secrets, ec))
        return;
    refuseUnlessOwnerOnly(secrets);
    const IniReader ini(secrets);
    settings.unitKey = ini.nonEmptyText(QStringLiteral("unit/key"));
    settings.mailPassword = ini.text(QStringLiteral("mail/password"));
}

void readValues(const IniReader& ini, Settings& settings) {
    settings.defaultSurveyor = ini.text(QStringLiteral("survey/default_surveyor"));
    settings.unitBackend = ini.backend(QStringLiteral("unit/backend"), settings.unitBackend);
    settings.unitAddress = ini.nonEmptyText(QStringLiteral("unit/address"));
    settings.probeTimeoutSeconds = ini.positiveSeconds(QStringLiteral("unit/probe_timeout_s"));
    if (auto pause = ini.milliseconds(QStringLiteral("unit/disconnect_pause_ms")))
        settings.disconnectPause = *pause;
    if (auto pause = ini.milliseconds(QStringLiteral("unit/join_pause_ms")))
        settings.joinPause = *pause;
    settings.mapBase = ini.nonEmptyText(QStringLiteral("links/map_base"));
    settings.makerUrl = ini.nonEmptyText(QStringLiteral("links/maker_url"));
    settings.mailServer = ini.nonEmptyText(QStringLiteral("mail/server"));
    settings.mailSender = ini.text(QStringLiteral("mail/sender"));
    settings.mailRecipient = ini.text(QStringLiteral("mail/recipient"));
    settings.mailCaFile = ini.nonEmptyText(QStringLiteral("mail/ca_file"));
}

} // namespace

std::filesystem::path defaultSettingsPath() {
    const QString configRoot = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return std::filesystem::path(configRoot.toStdString()) / "survey-form" / "settings.ini";
}

Settings loadSettingsFile(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        throw SettingsError(file.string() + ": settings file not found");
    Settings settings;
    settings.origin = file.string();
    readValues(IniReader(file), settings);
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
    std::error_code ec;
    if (std::filesystem::exists(standard, ec))
        return loadSettingsFile(standard);
    notices << "survey-form: no settings file at " << standard.string()
            << "; using the embedded default (simulated unit, example links, mail not configured)\n";
    return embeddedDefaultSettings();
}

} // namespace survey
