/*
 * Judges a file's protection on Windows from its access list. accessByOthers fetches the owner and
 * the list from the system and passes them to accessListByOthers, which walks the entries and
 * reports the first one that lets in someone else or cannot be judged. The other two checks have
 * nothing to decide here and return no value.
 */
#include "owner_only_file_windows.h"
#include "owner_only_file.h"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <stdexcept>

#include "core/utf8_path.h"
#include "core/windows_text.h"

namespace survey {

namespace {

// Frees a block the system allocated on every way out of the scope, exceptions included; LocalFree
// accepts null.
struct LocalMemory {
    ~LocalMemory() { ::LocalFree(memory); }
    HLOCAL memory = nullptr;
};

std::string accountName(PSID sid) {
    wchar_t name[256] = {};
    wchar_t domain[256] = {};
    DWORD nameLength = 256;
    DWORD domainLength = 256;
    SID_NAME_USE use{};
    if (::LookupAccountSidW(nullptr, sid, name, &nameLength, domain, &domainLength, &use)) {
        const std::string account = utf8FromWide(name);
        return domainLength > 0 ? utf8FromWide(domain) + "\\" + account : account;
    }
    // A SID that resolves to no account name, such as that of a deleted account, is shown in its
    // S-1-... form instead.
    wchar_t* text = nullptr;
    if (::ConvertSidToStringSidW(sid, &text)) {
        std::string result = utf8FromWide(text);
        ::LocalFree(text);
        return result;
    }
    return "an unknown account";
}

bool isWellKnown(PSID sid, WELL_KNOWN_SID_TYPE type) {
    return ::IsWellKnownSid(sid, type) != FALSE;
}

} // namespace

std::optional<std::string> accessListByOthers(PSID owner, const ACL* dacl, const std::string& fileText) {
    const std::string restrict =
        "; restrict it with: icacls \"" + fileText + "\" /inheritance:r /grant:r \"%USERNAME%:F\"";
    // A null list grants everyone full access, whereas a list with no entries grants nobody any
    // and passes the loop below.
    if (dacl == nullptr)
        return "open to everyone (it has no access list)" + restrict;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* entry = nullptr;
        if (!::GetAce(const_cast<ACL*>(dacl), i, &entry))
            throw std::runtime_error(fileText +
                                     ": cannot read its access list: " + windowsErrorText(::GetLastError()));
        const auto* header = static_cast<const ACE_HEADER*>(entry);
        // These entries grant nothing, so they cannot give others access.
        if (header->AceType == ACCESS_DENIED_ACE_TYPE || header->AceType == SYSTEM_AUDIT_ACE_TYPE)
            continue;
        // Must precede the cast below: other entry types may lay out their fields differently, so
        // the SID could be read from the wrong place.
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE)
            return "protected by an access entry of a kind this program cannot judge (type " +
                   std::to_string(header->AceType) + ")" + restrict;
        // An inherit-only entry applies to children of the object, not to the object itself.
        if ((header->AceFlags & INHERIT_ONLY_ACE) != 0)
            continue;
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
        // The SID is stored inside the entry itself, and SidStart is its first DWORD.
        PSID sid = const_cast<DWORD*>(&allowed->SidStart);
        if (allowed->Mask == 0 || (owner != nullptr && ::EqualSid(sid, owner)) ||
            isWellKnown(sid, WinLocalSystemSid) || isWellKnown(sid, WinBuiltinAdministratorsSid))
            continue;
        return "accessible by " + accountName(sid) + restrict;
    }
    return std::nullopt;
}

std::optional<std::string> accessByOthers(const std::filesystem::path& file) {
    PSID owner = nullptr;
    PACL dacl = nullptr;
    // owner and dacl point into this block, so it must outlive the call that judges them.
    LocalMemory descriptor;
    const DWORD result = ::GetNamedSecurityInfoW(file.c_str(), SE_FILE_OBJECT,
                                                 OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                                 &owner, nullptr, &dacl, nullptr, &descriptor.memory);
    // The function returns its error code directly, so GetLastError is not consulted.
    if (result != ERROR_SUCCESS)
        throw std::runtime_error(utf8FromPath(file) +
                                 ": cannot read its access list: " + windowsErrorText(result));
    return accessListByOthers(owner, dacl, utf8FromPath(file));
}

// On Windows the access list is what counts, and accessByOthers judges it.
std::optional<std::string> notOwnedByReader(const std::filesystem::path&) {
    return std::nullopt;
}

// Settings live in the user's own profile (%APPDATA%), whose access list keeps others out.
std::optional<std::string> changeableByOthers(const std::filesystem::path&) {
    return std::nullopt;
}

} // namespace survey
