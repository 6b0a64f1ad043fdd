#include "mail_server_address.h"

#include "core/host_port.h"
#include "core/settings.h"

namespace survey {

MailServerAddress parseMailServer(const std::string& setting) {
    try {
        const HostPort parsed = parseHostPort(setting);
        return MailServerAddress{parsed.urlHost(), parsed.port.value_or(587)};
    } catch (const HostPortError& error) {
        throw SettingsError("mail/server '" + setting + "': " + error.what());
    }
}

} // namespace survey
