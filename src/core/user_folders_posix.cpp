#include "user_folders.h"

#include <QStandardPaths>
#include <QString>

namespace survey {

std::filesystem::path userSettingsRoot() {
    const QString configRoot = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return std::filesystem::path(configRoot.toStdString());
}

} // namespace survey
