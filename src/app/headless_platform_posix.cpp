#include "headless_platform.h"

#include <QByteArray>
#include <QtGlobal>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/errors.h"

namespace survey {

namespace {

constexpr std::array<int, 3> endingSignals{SIGTERM, SIGINT, SIGHUP};

// The stand-in folder as the signal handler sees it: a fixed buffer, empty when there is nothing to remove.
char standInFolder[PATH_MAX];
std::array<struct sigaction, endingSignals.size()> earlierActions;

// Only async-signal-safe calls: the folder is empty (Qt only looks into it), so rmdir removes it. The
// handler ran once (SA_RESETHAND), so the signal raised again ends the program as it would have.
extern "C" void removeStandInAndEnd(int signal) {
    if (standInFolder[0] != '\0')
        ::rmdir(standInFolder);
    ::raise(signal);
}

std::filesystem::path temporaryFolder() {
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    if (ec) {
        const char* tmpdir = std::getenv("TMPDIR");
        throw EnvironmentError(
            "the temporary folder " + (tmpdir ? "TMPDIR=" + std::string(tmpdir) : std::string("/tmp")) +
            " is not a usable folder (" + ec.message() + "); set TMPDIR to a folder of yours");
    }
    return folder;
}

} // namespace

void selectHeadlessPlatform() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

void requireRuntimeFolderPlace() {
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        temporaryFolder();
}

StandInRuntimeFolder::StandInRuntimeFolder() {
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    const std::filesystem::path parent = temporaryFolder();
    std::string pattern = (parent / "survey-form-XXXXXX").string();
    if (pattern.size() >= sizeof standInFolder || ::mkdtemp(pattern.data()) == nullptr)
        throw EnvironmentError("cannot make a private runtime folder in the temporary folder " +
                               parent.string() + ": " +
                               std::strerror(pattern.size() >= sizeof standInFolder ? ENAMETOOLONG : errno));
    folder_ = pattern;
    std::memcpy(standInFolder, folder_.c_str(), folder_.size() + 1);
    struct sigaction action {};
    action.sa_handler = removeStandInAndEnd;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < endingSignals.size(); ++i)
        ::sigaction(endingSignals[i], &action, &earlierActions[i]);
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(folder_));
}

StandInRuntimeFolder::~StandInRuntimeFolder() {
    if (folder_.empty())
        return;
    qunsetenv("XDG_RUNTIME_DIR");
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
    for (std::size_t i = 0; i < endingSignals.size(); ++i)
        ::sigaction(endingSignals[i], &earlierActions[i], nullptr);
    standInFolder[0] = '\0';
}

} // namespace survey
