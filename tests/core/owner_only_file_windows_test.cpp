// The owner-only rule for secrets files, judged from real access lists set on a file.
#include <gtest/gtest.h>

#include <windows.h>

#include <sddl.h>

#include <fstream>
#include <memory>
#include <string>

#include "core/owner_only_file.h"
#include "core/owner_only_file_windows.h"
#include "core/utf8_path.h"
#include "core/windows_text.h"
#include "support/temp_dir.h"

namespace survey {
namespace {

// Gives the SID of the account running the test as text, ready to be pasted into the SDDL strings
// of the tests.
std::wstring currentUserSid() {
    HANDLE token = nullptr;
    EXPECT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token));
    // The first GetTokenInformation call has no buffer and serves to report the size needed; the
    // second one fills a buffer of that size.
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::unique_ptr<char[]> buffer(new char[size]);
    EXPECT_TRUE(::GetTokenInformation(token, TokenUser, buffer.get(), size, &size));
    ::CloseHandle(token);
    wchar_t* text = nullptr;
    // The SID lies inside the buffer, so the buffer must outlive this conversion. The text is
    // allocated by the system, hence the copy into a wstring before LocalFree.
    EXPECT_TRUE(::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.get())->User.Sid, &text));
    std::wstring sid = text;
    ::LocalFree(text);
    return sid;
}

// Replaces the owner and access list of a file with those in the SDDL text. The protected flag
// keeps entries of the parent folder from being inherited, so the listed entries are the whole
// list. A failed ASSERT here returns from this helper, not from the test that called it.
void protect(const std::filesystem::path& file, const std::wstring& sddl) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                                       &descriptor, nullptr));
    const BOOL set = ::SetFileSecurityW(file.c_str(),
                                        OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION |
                                            PROTECTED_DACL_SECURITY_INFORMATION,
                                        descriptor);
    ::LocalFree(descriptor);
    ASSERT_TRUE(set) << windowsErrorText(::GetLastError());
}

TEST(OwnerOnlyFile, OnlyTheOwnerSystemAndAdministratorsMayBeGrantedAccess) {
    const std::wstring me = currentUserSid();
    struct Case {
        std::wstring grants;
        const char* refusalNames; // empty: accepted
    };
    // In each entry A allows and D denies, FA is full access and FR is read. WD stands for
    // Everyone, SY for the system, BA for administrators, BU for users and AU for authenticated
    // users. Two rows naming Everyone are still accepted: a denial grants nothing, and OIIO makes
    // an entry inherit-only, so it applies to children and not to the object itself.
    for (const Case& c : {Case{L"D:P(A;;FA;;;" + me + L")", ""},
                          Case{L"D:P(A;;FA;;;" + me + L")(A;;FA;;;SY)(A;;FA;;;BA)", ""},
                          Case{L"D:P(A;;FA;;;" + me + L")(D;;FA;;;WD)", ""},
                          Case{L"D:P(A;OIIO;FA;;;WD)(A;;FA;;;" + me + L")", ""},
                          Case{L"D:P(A;;FA;;;" + me + L")(A;;FR;;;WD)", "Everyone"},
                          Case{L"D:P(A;;FA;;;" + me + L")(A;;FR;;;BU)", "Users"},
                          Case{L"D:P(A;;FA;;;" + me + L")(A;;FA;;;AU)", "Authenticated Users"}}) {
        SCOPED_TRACE(utf8FromWide(c.grants));
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        const std::wstring sddl = L"O:" + me + c.grants;
        ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                                           &descriptor, nullptr));
        // Owner and dacl will point into the descriptor, which is why it is freed at the end of
        // the round, after the judgement.
        PSID owner = nullptr;
        BOOL defaulted = FALSE;
        BOOL present = FALSE;
        PACL dacl = nullptr;
        ::GetSecurityDescriptorOwner(descriptor, &owner, &defaulted);
        ::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
        // The list is judged from memory; the path is passed so that the refusal can quote it in
        // its icacls command.
        const auto others = accessListByOthers(owner, dacl, "C:\\settings\\secrets.ini");
        if (*c.refusalNames == '\0') {
            EXPECT_FALSE(others) << *others;
        } else if (others) {
            EXPECT_NE(others->find(c.refusalNames), std::string::npos) << *others;
            EXPECT_NE(others->find("icacls \"C:\\settings\\secrets.ini\""), std::string::npos) << *others;
        } else {
            ADD_FAILURE() << "accepted";
        }
        ::LocalFree(descriptor);
    }
    // On Windows a null access list lets everyone in, so it must be reported and not taken for a
    // list without grants.
    const auto open = accessListByOthers(nullptr, nullptr, "secrets.ini");
    ASSERT_TRUE(open);
    EXPECT_NE(open->find("no access list"), std::string::npos) << *open;
}

TEST(OwnerOnlyFile, AFileReadableByEveryoneIsRefusedAndAnOwnerOnlyOneAccepted) {
    testing::TempDir dir;
    // The name holds a non-ASCII letter, so the check on the message below also covers the way
    // from UTF-8 to a Windows path and back.
    const auto file = dir.path() / pathFromUtf8("secrets \xc3\xa9.ini");
    std::ofstream(file) << "[mail]\npassword=s3cret\n";
    const std::wstring me = currentUserSid();
    protect(file, L"O:" + me + L"D:P(A;;FA;;;" + me + L")(A;;FR;;;WD)");
    const auto others = accessByOthers(file);
    ASSERT_TRUE(others);
    EXPECT_NE(others->find("Everyone"), std::string::npos) << *others;
    EXPECT_NE(others->find("secrets \xc3\xa9.ini"), std::string::npos) << *others;
    // The same file passes once the entry for Everyone is gone, so the list alone makes the
    // difference.
    protect(file, L"O:" + me + L"D:P(A;;FA;;;" + me + L")");
    EXPECT_FALSE(accessByOthers(file));
}

TEST(OwnerOnlyFile, AFileThatCannotBeReachedIsAnError) {
    testing::TempDir dir;
    // An unreadable state must throw, since an empty result would mean that nobody else has
    // access.
    EXPECT_THROW(accessByOthers(dir.path() / "missing.ini"), std::runtime_error);
}

} // namespace
} // namespace survey
