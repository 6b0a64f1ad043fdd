/*
 * Copies the entry texts once, so that a worker thread can read them, and queues focus moves and
 * messages to the thread of home_.
 */
#include "form_snapshot.h"

#include <QMetaObject>

namespace survey {

FormSnapshot::FormSnapshot(FormView& window, QObject* home) : window_(window), home_(home) {
    for (const Entry entry : allEntries)
        texts_[static_cast<std::size_t>(entry)] = window.entryText(entry);
}

std::string FormSnapshot::entryText(Entry entry) const {
    return texts_[static_cast<std::size_t>(entry)];
}

void FormSnapshot::focusEntry(Entry entry) {
    // Captures the window itself rather than this, so a queued call does not need the snapshot.
    QMetaObject::invokeMethod(
        home_, [&window = window_, entry] { window.focusEntry(entry); }, Qt::QueuedConnection);
}

void FormSnapshot::showError(const std::string& message) {
    QMetaObject::invokeMethod(
        home_, [&window = window_, message] { window.showError(message); }, Qt::QueuedConnection);
}

} // namespace survey
