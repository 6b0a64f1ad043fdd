/*
 * Checks one mail address and words the first fault found. mailboxFault goes from the whole
 * address to its parts: characters, total length, the split at '@', then the grammar of each side.
 * Each side has two permitted forms, tried in turn, and a fault is reported only when both fail.
 * The helpers hold no state and judge only the text they are given.
 */
#include "mailbox.h"

namespace survey {

namespace {

constexpr std::size_t longestLocalPart = 64;
constexpr std::size_t longestMailbox = 254;
constexpr std::size_t longestLabel = 63;

bool isLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isAtomCharacter(char c) {
    return isLetterOrDigit(c) || std::string_view("!#$%&'*+-/=?^_`{|}~").find(c) != std::string_view::npos;
}

// Dot-string: atoms of atom characters joined by single dots.
bool isDotString(std::string_view text) {
    // With dots at the ends and double dots ruled out here, no atom can be empty, so the loop need
    // only look at single characters.
    if (text.empty() || text.front() == '.' || text.back() == '.' ||
        text.find("..") != std::string_view::npos)
        return false;
    for (const char c : text)
        if (c != '.' && !isAtomCharacter(c))
            return false;
    return true;
}

// The path goes between '<' and '>' on the wire: an angle bracket inside it, even where the grammar allows
// one, would end the path early and let the rest pass as ESMTP parameters.
bool isAngleBracket(char c) {
    return c == '<' || c == '>';
}

// Quoted-string: printable ASCII and blanks between double quotes; '"' and '\' only after a backslash.
// Angle brackets are refused, escaped or not.
bool isQuotedString(std::string_view text) {
    // The size check stops a single '"' from matching as both ends.
    if (text.size() < 2 || text.front() != '"' || text.back() != '"')
        return false;
    const std::string_view inner = text.substr(1, text.size() - 2);
    for (std::size_t i = 0; i < inner.size(); ++i) {
        const char c = inner[i];
        if (c < 32 || c > 126 || c == '"' || isAngleBracket(c))
            return false;
        // This must come before the next check, which steps over the escaped character, so the
        // test at the top of the loop would never see an escaped bracket.
        if (c == '\\' && i + 1 < inner.size() && isAngleBracket(inner[i + 1]))
            return false;
        // The increment consumes the escaped character, so in a\"b the quote is not taken for a
        // bare one. A backslash at the very end brings i to the size and fails before inner[i] is
        // read.
        if (c == '\\' && (++i == inner.size() || inner[i] < 32 || inner[i] > 126))
            return false;
    }
    return true;
}

bool isLabel(std::string_view label) {
    if (label.empty() || label.size() > longestLabel || !isLetterOrDigit(label.front()) ||
        !isLetterOrDigit(label.back()))
        return false;
    for (const char c : label)
        if (c != '-' && !isLetterOrDigit(c))
            return false;
    return true;
}

bool isDomainName(std::string_view domain) {
    while (true) {
        const auto dot = domain.find('.');
        // Without a further dot, substr takes all that is left. Empty labels fail in isLabel, so
        // "a..b", "a." and an empty domain are refused.
        if (!isLabel(domain.substr(0, dot)))
            return false;
        if (dot == std::string_view::npos)
            return true;
        domain.remove_prefix(dot + 1);
    }
}

// Address literal: "[" then printable ASCII other than '[', '\', ']' and angle brackets, then "]".
bool isAddressLiteral(std::string_view text) {
    if (text.size() < 3 || text.front() != '[' || text.back() != ']')
        return false;
    for (const char c : text.substr(1, text.size() - 2))
        if (c < 33 || c > 126 || c == '[' || c == '\\' || c == ']' || isAngleBracket(c))
            return false;
    return true;
}

std::optional<std::string> characterFault(std::string_view address) {
    for (const char c : address) {
        // Where char is signed, a byte above 127 would be negative and be reported as a control
        // character.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127)
            return "it contains a control character";
        if (byte > 127)
            return "it contains a character outside ASCII";
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> mailboxFault(std::string_view address) {
    if (address.empty())
        return "it is empty";
    // Once this has passed, every byte is one ASCII character, so the sizes below can be reported
    // as characters.
    if (auto fault = characterFault(address))
        return fault;
    if (address.size() > longestMailbox)
        return "it is longer than " + std::to_string(longestMailbox) + " characters";
    // The last '@' is the separator because a quoted local part may hold others: "a@b"@example.org
    // splits after the closing quote. In a@b@c the local part becomes a@b, which fails as a
    // dot-string.
    const auto at = address.rfind('@');
    if (at == std::string_view::npos)
        return "it has no '@'";
    const std::string_view local = address.substr(0, at);
    const std::string_view domain = address.substr(at + 1);
    if (local.size() > longestLocalPart)
        return "the part before '@' is longer than " + std::to_string(longestLocalPart) + " characters";
    if (!isDotString(local) && !isQuotedString(local))
        return "the part before '@' is neither a dot-atom nor a quoted string (no blanks, '<', '>', ',' or "
               "a second address)";
    if (!isDomainName(domain) && !isAddressLiteral(domain))
        return "the part after '@' is not a domain name or an address literal";
    return std::nullopt;
}

} // namespace survey
