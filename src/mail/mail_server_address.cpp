#include "mail_server_address.h"

#include "core/number_parsing.h"
#include "core/settings.h"

namespace survey {

namespace {

[[noreturn]] void refuse(const std::string& setting, const std::string& why) {
    throw SettingsError("mail/server '" + setting + "': " + why);
}

int parsePort(const std::string& setting, const std::string& text) {
    const bool digitsOnly = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
    const auto number = digitsOnly ? parseDecimalInteger(text) : std::nullopt;
    if (!number || *number < 1 || *number > 65535)
        refuse(setting, "the port must be a number from 1 to 65535");
    return static_cast<int>(*number);
}

} // namespace

MailServerAddress parseMailServer(const std::string& setting) {
    MailServerAddress address;
    std::string rest;
    if (!setting.empty() && setting.front() == '[') {
        const auto close = setting.find(']');
        if (close == std::string::npos)
            refuse(setting, "an IPv6 address needs its closing bracket");
        address.host = setting.substr(0, close + 1);
        rest = setting.substr(close + 1);
        if (!rest.empty() && rest.front() != ':')
            refuse(setting, "expected ':port' after the bracketed address");
    } else {
        const auto colon = setting.find(':');
        if (colon != std::string::npos && setting.find(':', colon + 1) != std::string::npos)
            refuse(setting, "write an IPv6 address in brackets, as [address]:port");
        address.host = setting.substr(0, colon);
        rest = colon == std::string::npos ? std::string() : setting.substr(colon);
    }
    if (address.host.empty() || address.host == "[]")
        refuse(setting, "no host name");
    if (!rest.empty())
        address.port = parsePort(setting, rest.substr(1));
    return address;
}

} // namespace survey
