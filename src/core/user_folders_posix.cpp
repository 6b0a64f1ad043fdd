/*
 * Finds the settings root through Qt and the state root through the environment, with the home
 * folder as fallback.
 */
#include "user_folders.h"

#include <QStandardPaths>
#include <QString>

#include <cstdlib>

namespace survey {

std::filesystem::path userSettingsRoot() {
    const QString configRoot = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return std::filesystem::path(configRoot.toStdString());
}

std::filesystem::path userStateRoot() {
    // An empty variable is not an absolute path, so it falls back too.
    if (const char* state = std::getenv("XDG_STATE_HOME");
        state && std::filesystem::path(state).is_absolute())
        return state;
    return QStandardPaths::writableLocation(QStandardPaths::HomeLocation).toStdString() + "/.local/state";
}

} // namespace survey
