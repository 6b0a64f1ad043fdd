/*
 * Turns a mail/server setting into host, port and TLS mode, leaving the host and port rules to
 * parseHostPort.
 */
#include "mail_server_address.h"

#include "host_port.h"
#include "settings.h"

namespace survey {

MailServerAddress readMailServer(std::string_view setting) {
    static constexpr std::string_view implicitTlsScheme = "smtps://";
    const bool implicitTls = setting.starts_with(implicitTlsScheme);
    // The scheme must go first: parseHostPort refuses a '/'.
    const HostPort parsed = parseHostPort(implicitTls ? setting.substr(implicitTlsScheme.size()) : setting);
    return MailServerAddress{parsed.urlHost(), parsed.port.value_or(implicitTls ? 465 : 587), implicitTls};
}

MailServerAddress parseMailServer(const std::string& setting) {
    try {
        return readMailServer(setting);
    } catch (const HostPortError& error) {
        throw SettingsError("mail/server '" + setting + "': " + error.what());
    }
}

} // namespace survey
