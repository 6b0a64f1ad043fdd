// The owner-only rule for secrets files, judged from real access lists set on a file.
#include <gtest/gtest.h>

#include <windows.h>

#include <sddl.h>

#include <fstream>
#include <memory>
#include <string>

#include "core/owner_only_file.h"
#include "core/windows_text.h"
#include "support/temp_dir.h"

namespace survey {
namespace {

std::wstring currentUserSid() {
    HANDLE token = nullptr;
    EXPECT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token));
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::unique_ptr<char[]> buffer(new char[size]);
    EXPECT_TRUE(::GetTokenInformation(token, TokenUser, buffer.get(), size, &size));
    ::CloseHandle(token);
    wchar_t* text = nullptr;
    EXPECT_TRUE(::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.get())->User.Sid, &text));
    std::wstring sid = text;
    ::LocalFree(text);
    return sid;
}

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
    testing::TempDir dir;
    const auto file = dir.path() / "secrets \u00e9.ini";
    std::ofstream(file) << "[mail]\npassword=s3cret\n";
    const std::wstring me = currentUserSid();
    struct Case {
        std::wstring grants;
        bool accepted;
        const char* accountInText;
    };
    for (const Case& c : {Case{L"(A;;FA;;;" + me + L")", true, ""},
                          Case{L"(A;;FA;;;" + me + L")(A;;FA;;;SY)(A;;FA;;;BA)", true, ""},
                          Case{L"(A;;FA;;;" + me + L")(D;;FA;;;WD)", true, ""},
                          Case{L"(A;;FA;;;" + me + L")(A;;FR;;;WD)", false, "Everyone"},
                          Case{L"(A;;FA;;;" + me + L")(A;;FR;;;BU)", false, "Users"}}) {
        SCOPED_TRACE(utf8FromWide(c.grants));
        protect(file, L"O:" + me + L"D:P" + c.grants);
        const auto others = accessByOthers(file);
        EXPECT_EQ(!others.has_value(), c.accepted);
        if (others) {
            EXPECT_NE(others->find(c.accountInText), std::string::npos) << *others;
            EXPECT_NE(others->find("icacls"), std::string::npos) << *others;
        }
    }
    protect(file, L"O:" + me + L"D:P(A;;FA;;;" + me + L")");
}

TEST(OwnerOnlyFile, AFileThatCannotBeReachedIsAnError) {
    testing::TempDir dir;
    EXPECT_THROW(accessByOthers(dir.path() / "missing.ini"), std::runtime_error);
}

} // namespace
} // namespace survey
