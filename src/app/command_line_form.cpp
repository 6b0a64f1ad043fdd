/*
 * Answers for the form from texts fixed at construction: an entry without a text reads as empty,
 * and a request for focus does nothing.
 */
#include "command_line_form.h"

namespace survey {

CommandLineForm::CommandLineForm(std::map<Entry, std::string> texts, std::ostream& failures)
    : texts_(std::move(texts)), failures_(failures) {}

std::string CommandLineForm::entryText(Entry entry) const {
    const auto found = texts_.find(entry);
    return found == texts_.end() ? std::string() : found->second;
}

void CommandLineForm::focusEntry(Entry) {}

void CommandLineForm::showError(const std::string& message) {
    failures_ << message << std::endl;
}

} // namespace survey
