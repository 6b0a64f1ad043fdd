/*
 * Answers reads from the stored texts and wraps each change to the form in a closure for
 * toWindow_, dropping it silently when toWindow_ is empty.
 */
#include "form_snapshot.h"

namespace survey {

FormSnapshot::FormSnapshot(FormTexts texts, std::function<void(Request)> toWindow)
    : texts_(std::move(texts)), toWindow_(std::move(toWindow)) {}

std::string FormSnapshot::entryText(Entry entry) const {
    return entryOf(texts_, entry);
}

void FormSnapshot::focusEntry(Entry entry) {
    if (toWindow_)
        toWindow_([entry](FormView& window) { window.focusEntry(entry); });
}

void FormSnapshot::showError(const std::string& message) {
    // Captured by value: the request may run after the caller's string is gone.
    if (toWindow_)
        toWindow_([message](FormView& window) { window.showError(message); });
}

void FormSnapshot::markRefused(const std::vector<Entry>& entries) {
    if (toWindow_)
        toWindow_([entries](FormView& window) { window.markRefused(entries); });
}

} // namespace survey
