/*
 * Asks the Windows shell for the user's application data folders and throws when one cannot be
 * found.
 */
#include "user_folders.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <stdexcept>
#include <string>

#include "core/windows_text.h"

namespace survey {

namespace {

// `name` serves only the error text. The shell allocates the returned string, and both the failing
// and the normal route free it.
std::filesystem::path knownFolder(const KNOWNFOLDERID& id, const char* name) {
    wchar_t* folder = nullptr;
    const HRESULT result = ::SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &folder);
    if (FAILED(result)) {
        ::CoTaskMemFree(folder);
        throw std::runtime_error(std::string("the application data folder (") + name +
                                 ") is unknown: " + windowsErrorText(static_cast<unsigned long>(result)));
    }
    // The path copies the text, so the buffer can be freed next.
    std::filesystem::path path(folder);
    ::CoTaskMemFree(folder);
    return path;
}

} // namespace

std::filesystem::path userSettingsRoot() {
    return knownFolder(FOLDERID_RoamingAppData, "%APPDATA%");
}

std::filesystem::path userStateRoot() {
    return knownFolder(FOLDERID_LocalAppData, "%LOCALAPPDATA%");
}

} // namespace survey
