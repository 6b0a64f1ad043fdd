/*
 * Drives Wi-Fi on Windows by calling the WLAN service through a table of function pointers. The
 * service handle is opened by the first operation that needs it, shared by the later ones and
 * closed by the destructor. Interface ids are GUIDs in text form, parsed back before a call, and
 * profiles are addressed by name. Result codes pass through one check that throws, and buffers
 * returned by the service are held by a guard, so they are released on that path too.
 */
#include "windows_wlan.h"

#include <objbase.h>

#include <memory>
#include <stdexcept>

#include "core/windows_text.h"

namespace survey {

namespace {

constexpr DWORD clientVersion = 2; // Windows Vista and later

// Memory handed out by the WLAN service, given back with WlanFreeMemory.
template <typename T> class WlanMemory {
public:
    // Keeps a reference to the function table, so the table must outlive this object; here it is a
    // member of the control whose method is running.
    explicit WlanMemory(const WlanApi& api) : api_(api) {}
    ~WlanMemory() {
        // The pointer stays null when the service hands out nothing, and then there is nothing to
        // give back.
        if (data_ != nullptr)
            api_.freeMemory(data_);
    }
    WlanMemory(const WlanMemory&) = delete;
    WlanMemory& operator=(const WlanMemory&) = delete;
    // Meant to be filled once per object: a second call writing through it would overwrite the
    // first pointer, and that buffer would never be freed.
    T** out() { return &data_; }
    T* get() const { return data_; }

private:
    const WlanApi& api_;
    T* data_ = nullptr;
};

void check(DWORD result, const char* function) {
    if (result != ERROR_SUCCESS)
        throw std::runtime_error(std::string("WLAN service: ") + function +
                                 " failed: " + windowsErrorText(result));
}

std::string guidText(const GUID& guid) {
    // The text form takes 38 characters, braces and hyphens included, plus the terminating null,
    // so 40 is enough.
    wchar_t text[40] = {};
    ::StringFromGUID2(guid, text, 40);
    return utf8FromWide(text);
}

// Reverses guidText: the id must be the braced form that interfaces() returned, and text that does
// not parse throws before the service is called.
GUID interfaceGuid(const WirelessInterface& iface) {
    GUID guid{};
    const std::wstring text = wideFromUtf8(iface.id);
    if (::IIDFromString(text.c_str(), &guid) != S_OK)
        throw std::runtime_error("WLAN service: '" + iface.id + "' is not an interface GUID");
    return guid;
}

// Works in one pass over the input, so the ampersands it inserts are not escaped again: "A&B"
// becomes "A&amp;B". Bytes of multi-byte UTF-8 characters match no case and pass through
// unchanged.
std::string xmlEscaped(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&apos;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

// A WPA2 passphrase has 8 to 63 characters, so 64 hexadecimal digits can only be the 256-bit key
// itself. A 63-digit string still counts as a passphrase.
bool isRawKey(const std::string& key) {
    return key.size() == 64 && key.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

} // namespace

// The table is filled by position, so an entry must stay in the place WlanApi gives it.
WlanApi systemWlanApi() {
    return WlanApi{&::WlanOpenHandle, &::WlanCloseHandle,    &::WlanEnumInterfaces,    &::WlanGetProfileList,
                   &::WlanDisconnect, &::WlanQueryInterface, &::WlanSetProfile,        &::WlanGetProfile,
                   &::WlanConnect,    &::WlanFreeMemory,     &::WlanReasonCodeToString};
}

std::string wlanProfileXml(const NetworkProfile& profile) {
    // The XML below has WPA2PSK and AES (the schema's word for CCMP) written in, so a profile
    // asking for anything else is refused here rather than stored with different security. The
    // list must hold exactly this one entry; an empty or longer one throws too.
    if (profile.keyManagement != std::vector<std::string>{"WPA2PSK"})
        throw std::runtime_error("the Windows WLAN backend stores WPA2-PSK profiles only");
    if (profile.cipher != "CCMP")
        throw std::runtime_error("the Windows WLAN backend stores CCMP profiles only, not " + profile.cipher);
    if (profile.authentication != "open")
        throw std::runtime_error("the Windows WLAN backend stores open-system profiles only, not " +
                                 profile.authentication);
    // The SSID serves as the profile's name as well, which is what lets addProfile look the
    // profile up by SSID afterwards.
    const std::string ssid = xmlEscaped(profile.ssid);
    return "<?xml version=\"1.0\"?>\n"
           "<WLANProfile xmlns=\"http://www.microsoft.com/networking/WLAN/profile/v1\">\n"
           "  <name>" +
           ssid +
           "</name>\n"
           "  <SSIDConfig><SSID><name>" +
           ssid +
           "</name></SSID></SSIDConfig>\n"
           "  <connectionType>ESS</connectionType>\n"
           "  <connectionMode>manual</connectionMode>\n"
           "  <MSM><security>\n"
           "    <authEncryption><authentication>WPA2PSK</authentication><encryption>AES</encryption>"
           "<useOneX>false</useOneX></authEncryption>\n"
           "    <sharedKey><keyType>" +
           (isRawKey(profile.key) ? "networkKey" : "passPhrase") +
           "</keyType><protected>false</protected><keyMaterial>" + xmlEscaped(profile.key) +
           "</keyMaterial></sharedKey>\n"
           "  </security></MSM>\n"
           "</WLANProfile>\n";
}

InterfaceState interfaceStateFromWlan(WLAN_INTERFACE_STATE state) {
    switch (state) {
    case wlan_interface_state_disconnected:
        return InterfaceState::Disconnected;
    case wlan_interface_state_not_ready:
        return InterfaceState::Inactive;
    default:
        return InterfaceState::Other;
    }
}

WindowsWlan::WindowsWlan(WlanApi api) : api_(api) {}

WindowsWlan::~WindowsWlan() {
    if (session_ != nullptr)
        api_.closeHandle(session_, nullptr);
}

// Opens the handle on first use, so constructing the control does not contact the service and a
// failure to open surfaces as an exception from the first operation instead.
HANDLE WindowsWlan::session() {
    if (session_ == nullptr) {
        DWORD negotiated = 0;
        check(api_.openHandle(clientVersion, nullptr, &negotiated, &session_), "WlanOpenHandle");
    }
    return session_;
}

std::vector<WirelessInterface> WindowsWlan::interfaces() {
    WlanMemory<WLAN_INTERFACE_INFO_LIST> list(api_);
    check(api_.enumInterfaces(session(), nullptr, list.out()), "WlanEnumInterfaces");
    std::vector<WirelessInterface> result;
    for (DWORD i = 0; i < list.get()->dwNumberOfItems; ++i) {
        const WLAN_INTERFACE_INFO& info = list.get()->InterfaceInfo[i];
        result.push_back({guidText(info.InterfaceGuid), utf8FromWide(info.strInterfaceDescription)});
    }
    return result;
}

std::vector<StoredProfile> WindowsWlan::storedProfiles(const WirelessInterface& iface) {
    const GUID guid = interfaceGuid(iface);
    WlanMemory<WLAN_PROFILE_INFO_LIST> list(api_);
    check(api_.getProfileList(session(), &guid, nullptr, list.out()), "WlanGetProfileList");
    std::vector<StoredProfile> result;
    for (DWORD i = 0; i < list.get()->dwNumberOfItems; ++i) {
        const std::string name = utf8FromWide(list.get()->ProfileInfo[i].strProfileName);
        // The service identifies a profile on an interface by its name, so the name doubles as the
        // id that connect later passes back.
        result.push_back({name, name});
    }
    return result;
}

void WindowsWlan::disconnect(const WirelessInterface& iface) {
    const GUID guid = interfaceGuid(iface);
    check(api_.disconnect(session(), &guid, nullptr), "WlanDisconnect");
}

InterfaceState WindowsWlan::state(const WirelessInterface& iface) {
    const GUID guid = interfaceGuid(iface);
    DWORD size = 0;
    WlanMemory<void> data(api_);
    check(api_.queryInterface(session(), &guid, wlan_intf_opcode_interface_state, nullptr, &size, data.out(),
                              nullptr),
          "WlanQueryInterface");
    // The reply is an untyped buffer, so its presence and size are tested before it is read as a
    // state value.
    if (data.get() == nullptr || size < sizeof(WLAN_INTERFACE_STATE))
        throw std::runtime_error("WLAN service: WlanQueryInterface returned no interface state");
    return interfaceStateFromWlan(*static_cast<const WLAN_INTERFACE_STATE*>(data.get()));
}

// Stores the profile in two steps: it sets the XML, then reads the profile back by name, so
// success means the service really holds it under the SSID. The name returned can go straight to
// connect.
StoredProfile WindowsWlan::addProfile(const WirelessInterface& iface, const NetworkProfile& profile) {
    const GUID guid = interfaceGuid(iface);
    const std::wstring xml = wideFromUtf8(wlanProfileXml(profile));
    DWORD reason = 0;
    // TRUE allows overwriting, so a profile already stored under this name is replaced, for
    // instance when the key has changed, instead of the call failing because it exists.
    const DWORD result = api_.setProfile(session(), &guid, 0, xml.c_str(), nullptr, TRUE, nullptr, &reason);
    // A rejected profile comes with a reason code that says more than the error code, so its text
    // is added to the message. Failures without a reason fall through to the plain check below.
    if (result != ERROR_SUCCESS && reason != 0) {
        wchar_t text[256] = {};
        api_.reasonCodeToString(reason, 256, text, nullptr);
        throw std::runtime_error("WLAN service: WlanSetProfile failed: " + windowsErrorText(result) + ": " +
                                 utf8FromWide(text));
    }
    check(result, "WlanSetProfile");

    const std::wstring name = wideFromUtf8(profile.ssid);
    WlanMemory<wchar_t> stored(api_);
    DWORD flags = 0;
    // Only the outcome matters here; the returned XML is not looked at and is freed by its guard.
    check(api_.getProfile(session(), &guid, name.c_str(), nullptr, stored.out(), &flags, nullptr),
          "WlanGetProfile");
    return {profile.ssid, profile.ssid};
}

void WindowsWlan::connect(const WirelessInterface& iface, const StoredProfile& profile) {
    const GUID guid = interfaceGuid(iface);
    // The parameters hold a bare pointer into this string, so it has to live until the connect
    // call has returned.
    const std::wstring name = wideFromUtf8(profile.id);
    WLAN_CONNECTION_PARAMETERS parameters{};
    parameters.wlanConnectionMode = wlan_connection_mode_profile;
    parameters.strProfile = name.c_str();
    // In profile mode the network comes from the stored profile, so no SSID is given, and without
    // a BSSID list any access point of that network will do.
    parameters.pDot11Ssid = nullptr;
    parameters.pDesiredBssidList = nullptr;
    parameters.dot11BssType = dot11_BSS_type_infrastructure;
    parameters.dwFlags = 0;
    check(api_.connect(session(), &guid, &parameters, nullptr), "WlanConnect");
}

std::optional<StoredProfile> WindowsWlan::activeProfile(const WirelessInterface& iface) {
    const GUID guid = interfaceGuid(iface);
    DWORD size = 0;
    WlanMemory<void> data(api_);
    const DWORD result = api_.queryInterface(session(), &guid, wlan_intf_opcode_current_connection, nullptr,
                                             &size, data.out(), nullptr);
    // The service answers ERROR_INVALID_STATE for an interface that is on no network.
    if (result == ERROR_INVALID_STATE)
        return std::nullopt;
    check(result, "WlanQueryInterface");
    if (data.get() == nullptr || size < sizeof(WLAN_CONNECTION_ATTRIBUTES))
        throw std::runtime_error("WLAN service: WlanQueryInterface returned no current connection");
    const auto& attributes = *static_cast<const WLAN_CONNECTION_ATTRIBUTES*>(data.get());
    // The service can describe a connection that is still being set up or torn down; only a
    // completed one counts as active.
    if (attributes.isState != wlan_interface_state_connected)
        return std::nullopt;
    const std::string name = utf8FromWide(attributes.strProfileName);
    return StoredProfile{name, name};
}

// WlanConnect starts the association and returns without waiting for its outcome, so the ordinary
// connect serves here as well.
void WindowsWlan::handBack(const WirelessInterface& iface, const StoredProfile& profile) {
    connect(iface, profile);
}

} // namespace survey
