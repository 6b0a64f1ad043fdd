#pragma once

#include <QString>

#include <string>

class QMessageBox;
class QWidget;

namespace survey {

/// What the About box tells the operator.
struct AboutFacts {
    std::string version;      ///< the program's version, as the build set it
    std::string settingsFile; ///< the settings file in use, or "embedded default"
    std::string outboxFolder; ///< where unsent reports wait
};

/// The program's version as the build set it.
std::string programVersion();

/// The About box's text (rich text): the version, the licence, the settings file and the outbox folder.
QString aboutText(const AboutFacts& facts);

/// Opens the About box over `parent` without waiting for it; it deletes itself when closed.
QMessageBox* openAboutBox(QWidget* parent, const AboutFacts& facts);

} // namespace survey
