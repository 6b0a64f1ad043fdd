/*
 * Splits the mail server setting into host, port and TLS mode, and turns a parse error into a
 * SettingsError that quotes the whole setting.
 */
#include "mail_server_address.h"

#include "core/host_port.h"
#include "core/settings.h"

#include <string_view>

namespace survey {

MailServerAddress parseMailServer(const std::string& setting) {
    static constexpr std::string_view implicitTlsScheme = "smtps://";
    const bool implicitTls = std::string_view(setting).starts_with(implicitTlsScheme);
    try {
        const HostPort parsed =
            parseHostPort(implicitTls ? setting.substr(implicitTlsScheme.size()) : setting);
        return MailServerAddress{parsed.urlHost(), parsed.port.value_or(implicitTls ? 465 : 587),
                                 implicitTls};
    } catch (const HostPortError& error) {
        throw SettingsError("mail/server '" + setting + "': " + error.what());
    }
}

} // namespace survey
