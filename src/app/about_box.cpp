/*
 * Composes the About text from the caller's facts and shows it in a message box that does not
 * block. The text is HTML, so the facts pass through escaped() before they are inserted.
 */
#include "about_box.h"

#include <QMessageBox>

#include "core/settings.h"

#ifndef SURVEY_FORM_VERSION
// Used when the build does not define the version.
#define SURVEY_FORM_VERSION "unknown"
#endif

namespace survey {

namespace {

QString escaped(const std::string& text) {
    return QString::fromStdString(text).toHtmlEscaped();
}

} // namespace

std::string programVersion() {
    return SURVEY_FORM_VERSION;
}

QString aboutText(const AboutFacts& facts) {
    // Holds either fixed wording or an already escaped path, so it goes into the text below as it
    // is.
    const QString settings =
        facts.settingsFile == embeddedDefaultOrigin
            ? QStringLiteral("none: the built-in demonstration settings (simulated unit)")
            : escaped(facts.settingsFile);
    // The three-argument arg() fills all places in one pass, so a path that itself contains %3 is
    // not substituted again.
    return QStringLiteral("<p><b>Survey Form %1</b></p>"
                          "<p>Licensed under the GNU General Public License, version 3 or (at your option) "
                          "any later version. It comes with no warranty.</p>"
                          "<p>Settings file: %2<br>Outbox folder: %3</p>"
                          "<p>F1 opens the user guide.</p>")
        .arg(escaped(facts.version), settings, escaped(facts.outboxFolder));
}

QMessageBox* openAboutBox(QWidget* parent, const AboutFacts& facts) {
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("About Survey Form"),
                                aboutText(facts), QMessageBox::Close, parent);
    box->setObjectName(QStringLiteral("aboutBox"));
    box->setTextFormat(Qt::RichText);
    // The paths can be selected and copied into a message to the office.
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The returned pointer dangles once the box is closed; a caller that keeps it needs a QPointer
    // or similar.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    return box;
}

} // namespace survey
