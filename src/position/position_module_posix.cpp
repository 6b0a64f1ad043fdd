/*
 * Provides makePositionSource by loading the GNSS module at run time instead of linking the
 * receiver code. modulePath finds the file, loadEntry opens it and looks up the entry point, and
 * makePositionSource calls through that pointer and takes ownership of what it returns. A module
 * that cannot be found or loaded ends in PositionError.
 */
#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "position/position_backend.h"
#include "position/position_module.h"

namespace survey {

namespace {

// Beside the program (the build tree), then in libexec/survey-form beside its bin folder (installed).
std::string modulePath(std::string& tried) {
    std::error_code failed;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failed);
    const std::filesystem::path folder = failed ? std::filesystem::path(".") : program.parent_path();
    // For a program at /opt/x/bin/app this tries /opt/x/bin, then /opt/x/libexec/survey-form. The
    // paths collect in `tried` for the caller's error message.
    for (const std::filesystem::path& candidate :
         {folder / positionModuleName,
          folder.parent_path() / "libexec" / "survey-form" / positionModuleName}) {
        tried += (tried.empty() ? "" : ", ") + candidate.string();
        if (std::filesystem::exists(candidate, failed))
            return candidate.string();
    }
    return {};
}

PositionModuleEntry loadEntry() {
    std::string tried;
    const std::string path = modulePath(tried);
    if (path.empty())
        throw PositionError(std::string("this installation lacks its GNSS module ") + positionModuleName +
                            " (looked for " + tried + ")");
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        throw PositionError(std::string("cannot load the GNSS module: ") + dlerror());
    void* entry = dlsym(module, positionModuleEntry);
    if (!entry)
        throw PositionError(path + " is not this program's GNSS module: it has no " + positionModuleEntry);
    return reinterpret_cast<PositionModuleEntry>(entry); // the module stays loaded until the process ends
}

} // namespace

std::unique_ptr<PositionSource> makePositionSource(const Settings& settings) {
    // Loaded once, on the first call. If loadEntry throws, the static stays uninitialised and the
    // next call tries again.
    static const PositionModuleEntry entry = loadEntry();
    return std::unique_ptr<PositionSource>(entry(settings));
}

} // namespace survey
