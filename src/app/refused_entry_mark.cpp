/*
 * Shows that an entry was refused by its colour and accessible description, and puts both back at
 * the first change of its text; a property on the entry itself carries the state, so no list of
 * marked entries is needed.
 */
#include "refused_entry_mark.h"

#include <QLineEdit>
#include <QPalette>

#include "app/x11_colours.h"

namespace survey {

namespace {

constexpr const char* refusedProperty = "refusedEntry";

} // namespace

void markRefusedEntry(QLineEdit& entry) {
    // A second marking would take the pink for the entry's own look and later restore that.
    if (isMarkedRefused(entry))
        return;
    const QPalette own = entry.palette();
    const QString ownDescription = entry.accessibleDescription();
    QPalette marked = own;
    marked.setColor(QPalette::Base, x11Colour("light pink"));
    entry.setPalette(marked);
    entry.setAccessibleDescription(QStringLiteral("Cannot be used as it stands: see the status line"));
    entry.setProperty(refusedProperty, true);
    QObject::connect(
        &entry, &QLineEdit::textChanged, &entry,
        [&entry, own, ownDescription] {
            entry.setPalette(own);
            entry.setAccessibleDescription(ownDescription);
            entry.setProperty(refusedProperty, false);
        },
        Qt::SingleShotConnection);
}

bool isMarkedRefused(const QLineEdit& entry) {
    return entry.property(refusedProperty).toBool();
}

} // namespace survey
