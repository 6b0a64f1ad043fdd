// The Windows WLAN backend against a recording stand-in for the WLAN service's functions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/windows_text.h"
#include "scan/wifi/windows_wlan.h"

namespace survey {
namespace {

constexpr GUID firstGuid = {0x12345678, 0x9abc, 0xdef0, {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef}};
constexpr GUID secondGuid = {0x0badf00d, 0x0001, 0x0002, {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80}};
// An arbitrary non-null value that is compared but never dereferenced; a call made with another
// handle gets ERROR_INVALID_HANDLE.
const HANDLE fakeSession = reinterpret_cast<HANDLE>(0x5e55);

// What the fake WLAN service was asked, and what it answers.
struct FakeService {
    std::vector<std::string> calls;
    std::map<std::string, DWORD> failures; // function name -> error it returns
    // Handed out by each WlanSetProfile call, also by one that succeeds.
    DWORD setProfileReason = 0;
    // firstGuid has to stay in front because joinUnit takes the first interface. The accented
    // letter makes the description depend on a real conversion to UTF-8.
    std::vector<std::pair<GUID, std::wstring>> interfaces{{firstGuid, L"Wi-Fi adapter \u00e9"},
                                                          {secondGuid, L"second adapter"}};
    std::vector<std::wstring> profiles{L"office", L"home"};
    WLAN_INTERFACE_STATE state = wlan_interface_state_disconnected;
    // Gets one entry per call that names an interface and has the right session, even if that call
    // then returns a configured failure.
    std::vector<GUID> guids;
    // Written by fakeSetProfile and returned by fakeGetProfile, so reading a profile back yields
    // the XML last added.
    std::wstring profileXml;
    BOOL overwrite = FALSE;
    std::wstring profileAsked;
    std::wstring connectProfile;
    std::wstring connectedTo = L"home"; // the profile the interface is on; empty: on no network
    WLAN_CONNECTION_MODE connectMode{};
    DOT11_BSS_TYPE connectBssType{};
    int allocations = 0;
    int frees = 0;
    int closes = 0;
};
// Points at the running fixture's service_ and owns nothing. It is null outside WindowsWlanTest,
// so a plain TEST must not use fakeApi.
FakeService* fake = nullptr;

// Logs the call before judging it, so refused calls count too. A wrong session takes precedence
// over a configured failure and leaves guids unchanged.
DWORD record(const char* function, HANDLE session, const GUID* guid) {
    fake->calls.push_back(function);
    if (session != fakeSession)
        return ERROR_INVALID_HANDLE;
    if (guid != nullptr)
        fake->guids.push_back(*guid);
    const auto failure = fake->failures.find(function);
    return failure == fake->failures.end() ? ERROR_SUCCESS : failure->second;
}

void* allocate(std::size_t size) {
    ++fake->allocations;
    return std::calloc(1, size);
}

// Does its own logging instead of using record, because no session exists yet to be checked.
DWORD WINAPI fakeOpen(DWORD version, PVOID, PDWORD negotiated, PHANDLE session) {
    fake->calls.push_back("WlanOpenHandle");
    if (version != 2)
        return ERROR_INVALID_PARAMETER;
    const auto failure = fake->failures.find("WlanOpenHandle");
    if (failure != fake->failures.end())
        return failure->second;
    *negotiated = 2;
    *session = fakeSession;
    return ERROR_SUCCESS;
}

// Counted apart from calls, so the expected call lists do not contain a close.
DWORD WINAPI fakeClose(HANDLE session, PVOID) {
    ++fake->closes;
    return session == fakeSession ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

DWORD WINAPI fakeEnum(HANDLE session, PVOID, PWLAN_INTERFACE_INFO_LIST* list) {
    if (const DWORD error = record("WlanEnumInterfaces", session, nullptr))
        return error;
    const std::size_t count = fake->interfaces.size();
    // The list type already holds one element, so two interfaces get room for three, and an empty
    // list is still a valid allocation.
    auto* result = static_cast<WLAN_INTERFACE_INFO_LIST*>(
        allocate(sizeof(WLAN_INTERFACE_INFO_LIST) + count * sizeof(WLAN_INTERFACE_INFO)));
    result->dwNumberOfItems = static_cast<DWORD>(count);
    for (std::size_t i = 0; i < count; ++i) {
        result->InterfaceInfo[i].InterfaceGuid = fake->interfaces[i].first;
        // The array holds 256 characters; copying at most 255 leaves the last one at the zero
        // calloc put there.
        std::wcsncpy(result->InterfaceInfo[i].strInterfaceDescription, fake->interfaces[i].second.c_str(),
                     255);
    }
    *list = result;
    return ERROR_SUCCESS;
}

// Gives the same profiles for whichever interface is asked about.
DWORD WINAPI fakeProfileList(HANDLE session, const GUID* guid, PVOID, PWLAN_PROFILE_INFO_LIST* list) {
    if (const DWORD error = record("WlanGetProfileList", session, guid))
        return error;
    const std::size_t count = fake->profiles.size();
    auto* result = static_cast<WLAN_PROFILE_INFO_LIST*>(
        allocate(sizeof(WLAN_PROFILE_INFO_LIST) + count * sizeof(WLAN_PROFILE_INFO)));
    result->dwNumberOfItems = static_cast<DWORD>(count);
    for (std::size_t i = 0; i < count; ++i)
        std::wcsncpy(result->ProfileInfo[i].strProfileName, fake->profiles[i].c_str(), 255);
    *list = result;
    return ERROR_SUCCESS;
}

DWORD WINAPI fakeDisconnect(HANDLE session, const GUID* guid, PVOID) {
    const DWORD result = record("WlanDisconnect", session, guid);
    // A refused disconnect leaves the connection as it was. After a successful one, a query for
    // the current connection answers ERROR_INVALID_STATE; the separate state field does not
    // change.
    if (result == ERROR_SUCCESS)
        fake->connectedTo.clear();
    return result;
}

// Serves both the state query and the current-connection query under one name, so a failure set
// for WlanQueryInterface hits both. An opcode other than these two is refused.
DWORD WINAPI fakeQuery(HANDLE session, const GUID* guid, WLAN_INTF_OPCODE opcode, PVOID, PDWORD size,
                       PVOID* data, PWLAN_OPCODE_VALUE_TYPE) {
    if (const DWORD error = record("WlanQueryInterface", session, guid))
        return error;
    if (opcode == wlan_intf_opcode_current_connection) {
        if (fake->connectedTo.empty())
            return ERROR_INVALID_STATE; // as the service answers for an interface on no network
        auto* attributes =
            static_cast<WLAN_CONNECTION_ATTRIBUTES*>(allocate(sizeof(WLAN_CONNECTION_ATTRIBUTES)));
        // Fixed, whatever the state field says; the two answers are set independently.
        attributes->isState = wlan_interface_state_connected;
        std::wcsncpy(attributes->strProfileName, fake->connectedTo.c_str(), 255);
        *size = sizeof(WLAN_CONNECTION_ATTRIBUTES);
        *data = attributes;
        return ERROR_SUCCESS;
    }
    if (opcode != wlan_intf_opcode_interface_state)
        return ERROR_INVALID_PARAMETER;
    auto* state = static_cast<WLAN_INTERFACE_STATE*>(allocate(sizeof(WLAN_INTERFACE_STATE)));
    *state = fake->state;
    *size = sizeof(WLAN_INTERFACE_STATE);
    *data = state;
    return ERROR_SUCCESS;
}

// Stores its arguments and writes the reason before the result is decided, so both are available
// when the profile is rejected.
DWORD WINAPI fakeSetProfile(HANDLE session, const GUID* guid, DWORD, LPCWSTR xml, LPCWSTR, BOOL overwrite,
                            PVOID, DWORD* reason) {
    fake->profileXml = xml;
    fake->overwrite = overwrite;
    *reason = fake->setProfileReason;
    return record("WlanSetProfile", session, guid);
}

DWORD WINAPI fakeGetProfile(HANDLE session, const GUID* guid, LPCWSTR name, PVOID, LPWSTR* xml, DWORD*,
                            DWORD*) {
    fake->profileAsked = name;
    if (const DWORD error = record("WlanGetProfile", session, guid))
        return error;
    // The size is in bytes: the characters plus one terminator, times the width of wchar_t.
    auto* stored = static_cast<wchar_t*>(allocate((fake->profileXml.size() + 1) * sizeof(wchar_t)));
    std::wcscpy(stored, fake->profileXml.c_str());
    *xml = stored;
    return ERROR_SUCCESS;
}

DWORD WINAPI fakeConnect(HANDLE session, const GUID* guid, const PWLAN_CONNECTION_PARAMETERS parameters,
                         PVOID) {
    // A null profile name is recorded as empty, since a wide string cannot be assigned from a null
    // pointer.
    fake->connectProfile = parameters->strProfile != nullptr ? parameters->strProfile : L"";
    fake->connectMode = parameters->wlanConnectionMode;
    fake->connectBssType = parameters->dot11BssType;
    const DWORD result = record("WlanConnect", session, guid);
    // A refused connect records its parameters but leaves the interface on its former network.
    if (result == ERROR_SUCCESS)
        fake->connectedTo = fake->connectProfile;
    return result;
}

// Counts each call, even one with null, so a surplus free also upsets the comparison with
// allocations.
VOID WINAPI fakeFree(PVOID memory) {
    ++fake->frees;
    std::free(memory);
}

// Puts the number into the text, so a test can tell that the reason from fakeSetProfile arrived
// here.
DWORD WINAPI fakeReasonText(DWORD reason, DWORD size, PWCHAR text, PVOID) {
    std::swprintf(text, size, L"reason %lu from the profile check", static_cast<unsigned long>(reason));
    return ERROR_SUCCESS;
}

// Initialised by position, so the order must follow the members of WlanApi.
const WlanApi fakeApi{&fakeOpen,       &fakeClose, &fakeEnum,       &fakeProfileList,
                      &fakeDisconnect, &fakeQuery, &fakeSetProfile, &fakeGetProfile,
                      &fakeConnect,    &fakeFree,  &fakeReasonText};

class WindowsWlanTest : public ::testing::Test {
protected:
    // service_ is already constructed when this body runs, so the pointer is valid for the whole
    // test.
    WindowsWlanTest() { fake = &service_; }
    ~WindowsWlanTest() override { fake = nullptr; }

    // The unit link's wireless steps, in its order: first interface, its profiles, disconnect, state, add
    // the unit's profile, connect with the stored profile.
    void joinUnit() {
        // Local, so it is destroyed when joinUnit ends, also by an exception. What the tests
        // inspect later is therefore kept in the fixture's members.
        WindowsWlan wlan(fakeApi);
        const auto interfaces = wlan.interfaces();
        // front() on an empty vector is undefined, hence the check first.
        if (interfaces.empty())
            throw std::runtime_error("no wireless interface");
        iface_ = interfaces.front();
        profiles_ = wlan.storedProfiles(iface_);
        wlan.disconnect(iface_);
        state_ = wlan.state(iface_);
        // Accounts for two service calls, WlanSetProfile and then WlanGetProfile; the result is
        // what connect needs.
        const StoredProfile stored =
            wlan.addProfile(iface_, {"Zentrovik3D", "open", {"WPA2PSK"}, "CCMP", key_});
        wlan.connect(iface_, stored);
    }

    FakeService service_;
    std::string key_ = "12345678";
    WirelessInterface iface_;
    std::vector<StoredProfile> profiles_;
    // Starts as Other so that a later check for Disconnected cannot pass unless the state was
    // really read.
    InterfaceState state_ = InterfaceState::Other;
};

TEST_F(WindowsWlanTest, EachOperationCallsItsServiceFunctionOnTheFirstInterface) {
    joinUnit();

    const std::vector<std::string> expected{"WlanOpenHandle", "WlanEnumInterfaces", "WlanGetProfileList",
                                            "WlanDisconnect", "WlanQueryInterface", "WlanSetProfile",
                                            "WlanGetProfile", "WlanConnect"};
    EXPECT_EQ(service_.calls, expected);
    // Eight calls less WlanOpenHandle and WlanEnumInterfaces, which name no interface.
    EXPECT_EQ(service_.guids.size(), 6u);
    for (const GUID& guid : service_.guids)
        EXPECT_TRUE(IsEqualGUID(guid, firstGuid));

    // The first three fields print as upper-case hex numbers; of the eight trailing bytes, 01 23
    // form the fourth group and the other six the last.
    EXPECT_EQ(iface_.id, "{12345678-9ABC-DEF0-0123-456789ABCDEF}");
    // U+00E9 becomes the two bytes C3 A9 in UTF-8.
    EXPECT_EQ(iface_.description, "Wi-Fi adapter \xc3\xa9");
    ASSERT_EQ(profiles_.size(), 2u);
    EXPECT_EQ(profiles_[0].name, "office");
    EXPECT_EQ(profiles_[1].name, "home");
    EXPECT_EQ(state_, InterfaceState::Disconnected);

    EXPECT_TRUE(service_.overwrite);
    EXPECT_EQ(service_.profileAsked, L"Zentrovik3D");
    EXPECT_EQ(service_.connectProfile, L"Zentrovik3D");
    EXPECT_EQ(service_.connectMode, wlan_connection_mode_profile);
    EXPECT_EQ(service_.connectBssType, dot11_BSS_type_infrastructure);
    const std::string xml = utf8FromWide(service_.profileXml);
    // CCMP from the profile has to appear as AES in the XML, and the eight-character key as a
    // passphrase.
    for (const char* part : {"<name>Zentrovik3D</name>", "<SSID><name>Zentrovik3D</name></SSID>",
                             "<connectionType>ESS</connectionType>",
                             "<authentication>WPA2PSK</authentication>", "<encryption>AES</encryption>",
                             "<keyType>passPhrase</keyType>", "<keyMaterial>12345678</keyMaterial>"})
        EXPECT_NE(xml.find(part), std::string::npos) << part << "\n" << xml;

    // Four buffers in this run: the interface list, the profile list, the state and the profile
    // XML.
    EXPECT_EQ(service_.frees, service_.allocations);
    EXPECT_EQ(service_.closes, 1);
}

TEST_F(WindowsWlanTest, EachRefusalEndsTheLinkWithWindowsErrorText) {
    struct Case {
        const char* function;
        DWORD error;
        // The function's place in joinUnit's sequence, which shows that nothing more is called
        // after the refusal.
        std::size_t callsMade;
    };
    for (const Case& c :
         {Case{"WlanOpenHandle", ERROR_SERVICE_NOT_ACTIVE, 1},
          Case{"WlanEnumInterfaces", ERROR_ACCESS_DENIED, 2},
          Case{"WlanGetProfileList", ERROR_NOT_ENOUGH_MEMORY, 3},
          Case{"WlanDisconnect", ERROR_INVALID_HANDLE, 4}, Case{"WlanQueryInterface", ERROR_NOT_FOUND, 5},
          Case{"WlanSetProfile", ERROR_ACCESS_DENIED, 6}, Case{"WlanGetProfile", ERROR_NOT_FOUND, 7},
          Case{"WlanConnect", ERROR_INVALID_PARAMETER, 8}}) {
        SCOPED_TRACE(c.function);
        // Assigns into the same object, so the global pointer stays valid while logs, counters and
        // failures start afresh.
        service_ = FakeService{};
        service_.failures[c.function] = c.error;
        try {
            joinUnit();
            ADD_FAILURE() << "no failure";
        } catch (const std::runtime_error& failure) {
            const std::string expected =
                std::string("WLAN service: ") + c.function + " failed: " + windowsErrorText(c.error);
            EXPECT_EQ(failure.what(), expected);
            // The expected text comes from windowsErrorText too, so a fallback text on both sides
            // would compare equal; this rules that out.
            EXPECT_EQ(windowsErrorText(c.error).find("unknown error"), std::string::npos) << failure.what();
        }
        EXPECT_EQ(service_.calls.size(), c.callsMade);
        // Buffers obtained before the refusal must be released while the exception passes through.
        EXPECT_EQ(service_.frees, service_.allocations);
    }
}

TEST_F(WindowsWlanTest, ARejectedProfileCarriesTheServicesReason) {
    service_.failures["WlanSetProfile"] = ERROR_BAD_PROFILE;
    service_.setProfileReason = 524289;
    try {
        joinUnit();
        ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& failure) {
        // The reason text follows the ordinary error text, with the number set above showing up as
        // "reason 524289".
        EXPECT_EQ(std::string(failure.what()),
                  "WLAN service: WlanSetProfile failed: " + windowsErrorText(ERROR_BAD_PROFILE) +
                      ": reason 524289 from the profile check");
    }
}

TEST_F(WindowsWlanTest, OnlyTheDisconnectedAndNotReadyStatesPassTheStateCheck) {
    struct Case {
        WLAN_INTERFACE_STATE state;
        InterfaceState expected;
    };
    for (const Case& c : {Case{wlan_interface_state_disconnected, InterfaceState::Disconnected},
                          Case{wlan_interface_state_not_ready, InterfaceState::Inactive},
                          Case{wlan_interface_state_connected, InterfaceState::Other},
                          Case{wlan_interface_state_disconnecting, InterfaceState::Other},
                          Case{wlan_interface_state_associating, InterfaceState::Other},
                          Case{wlan_interface_state_discovering, InterfaceState::Other},
                          Case{wlan_interface_state_authenticating, InterfaceState::Other},
                          Case{wlan_interface_state_ad_hoc_network_formed, InterfaceState::Other}}) {
        SCOPED_TRACE(static_cast<int>(c.state));
        // Each case starts from fresh defaults, so just the state differs between them.
        service_ = FakeService{};
        service_.state = c.state;
        WindowsWlan wlan(fakeApi);
        const auto first = wlan.interfaces().front();
        EXPECT_EQ(wlan.state(first), c.expected);
    }
}

// The profile connected before the unit link is read before the disconnect and connected again after it.
TEST_F(WindowsWlanTest, TheProfileThatWasConnectedIsConnectedAgain) {
    // Stays open for the whole test, while joinUnit opens and drops a second instance beside it.
    WindowsWlan wlan(fakeApi);
    const WirelessInterface first = wlan.interfaces().front();
    const auto before = wlan.activeProfile(first);
    ASSERT_TRUE(before.has_value());
    EXPECT_EQ(before->id, "home");
    joinUnit();
    EXPECT_EQ(service_.connectedTo, L"Zentrovik3D");
    // Forgets the calls made so far, so the next check sees those of handBack alone.
    service_.calls.clear();
    wlan.handBack(first, *before);
    EXPECT_EQ(service_.calls, std::vector<std::string>{"WlanConnect"});
    EXPECT_EQ(service_.connectedTo, L"home");
    EXPECT_EQ(service_.connectMode, wlan_connection_mode_profile);

    // Being on no network yields an empty result, whereas the access error set next must throw:
    // the two must not be confused.
    service_.connectedTo.clear();
    EXPECT_FALSE(wlan.activeProfile(first).has_value()) << "an interface on no network has no profile";
    service_.failures["WlanQueryInterface"] = ERROR_ACCESS_DENIED;
    EXPECT_THROW(wlan.activeProfile(first), std::runtime_error);
    service_.failures["WlanConnect"] = ERROR_INVALID_PARAMETER;
    EXPECT_THROW(wlan.handBack(first, *before), std::runtime_error);
    EXPECT_EQ(service_.frees, service_.allocations);
}

TEST_F(WindowsWlanTest, NoAdapterIsAnEmptyList) {
    service_.interfaces.clear();
    WindowsWlan wlan(fakeApi);
    EXPECT_TRUE(wlan.interfaces().empty());
    EXPECT_EQ(service_.calls, (std::vector<std::string>{"WlanOpenHandle", "WlanEnumInterfaces"}));
    // The empty list is still an allocated buffer and has to be freed.
    EXPECT_EQ(service_.frees, service_.allocations);
}

TEST(WlanProfileXml, KeyAndNetworkNameAreEscapedForXml) {
    const std::string xml = wlanProfileXml({"a<b>&\"c'", "open", {"WPA2PSK"}, "CCMP", "k&<>\"'ey1"});
    EXPECT_NE(xml.find("<name>a&lt;b&gt;&amp;&quot;c&apos;</name>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<keyMaterial>k&amp;&lt;&gt;&quot;&apos;ey1</keyMaterial>"), std::string::npos) << xml;
    // The key begins with k&<, so finding that sequence would mean it was written unescaped
    // somewhere.
    EXPECT_EQ(xml.find("k&<"), std::string::npos);
}

TEST(WlanProfileXml, A64HexDigitKeyIsARawKeyAndOtherProfilesAreRefused) {
    // Sixty-four hex digits select networkKey, while the eight-character key in joinUnit gives
    // passPhrase.
    const std::string hex(64, 'a');
    EXPECT_NE(wlanProfileXml({"n", "open", {"WPA2PSK"}, "CCMP", hex}).find("<keyType>networkKey</keyType>"),
              std::string::npos);
    // Each of these three departs from the accepted open, WPA2PSK and CCMP combination in one
    // field, so each refusal has a single cause.
    EXPECT_THROW(wlanProfileXml({"n", "open", {"WPAPSK"}, "CCMP", "12345678"}), std::runtime_error);
    EXPECT_THROW(wlanProfileXml({"n", "open", {"WPA2PSK"}, "TKIP", "12345678"}), std::runtime_error);
    EXPECT_THROW(wlanProfileXml({"n", "shared", {"WPA2PSK"}, "CCMP", "12345678"}), std::runtime_error);
}

TEST(WindowsWlanSystem, TheRealServiceAnswersOrRefusesWithItsOwnText) {
    // On a machine without the WLAN service (or under wine) the refusal must still be a clear failure.
    try {
        WindowsWlan wlan;
        // 32 hex digits, four hyphens and two braces make 38 characters. With no adapters the loop
        // does not run and the test passes.
        for (const auto& iface : wlan.interfaces())
            EXPECT_EQ(iface.id.size(), 38u) << iface.id;
    } catch (const std::runtime_error& failure) {
        // Searching backwards from position 0 can match only at the start, so this tests for the
        // prefix.
        EXPECT_EQ(std::string(failure.what()).rfind("WLAN service: ", 0), 0u) << failure.what();
    }
}

} // namespace
} // namespace survey
