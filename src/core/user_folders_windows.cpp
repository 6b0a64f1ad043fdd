#include "user_folders.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <stdexcept>

#include "core/windows_text.h"

namespace survey {

std::filesystem::path userSettingsRoot() {
    wchar_t* folder = nullptr;
    const HRESULT result = ::SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &folder);
    if (FAILED(result)) {
        ::CoTaskMemFree(folder);
        throw std::runtime_error("the application data folder (%APPDATA%) is unknown: " +
                                 windowsErrorText(static_cast<unsigned long>(result)));
    }
    std::filesystem::path path(folder);
    ::CoTaskMemFree(folder);
    return path;
}

} // namespace survey
