#pragma once

#include <array>
#include <string>
#include <string_view>

namespace survey {

/// The nine entries of the form, in row order.
enum class Entry {
    name_field,
    course_field,
    sem_field,
    form_no_field,
    contact_no_field,
    From_email_id_field,
    mailCode_id_field,
    To_email_id_field,
    address_field,
};

inline constexpr std::array<Entry, 9> allEntries{
    Entry::name_field,        Entry::course_field,      Entry::sem_field,
    Entry::form_no_field,     Entry::contact_no_field,  Entry::From_email_id_field,
    Entry::mailCode_id_field, Entry::To_email_id_field, Entry::address_field,
};

/// The widget name of an entry, e.g. "name_field".
std::string_view entryName(Entry entry);

/// The form as the scan sequence sees it. The window and the command line each provide one.
class FormView {
public:
    virtual ~FormView() = default;
    /// The entry's text exactly as typed; empty when nothing is typed.
    virtual std::string entryText(Entry entry) const = 0;
    /// Moves the keyboard focus to the entry.
    virtual void focusEntry(Entry entry) = 0;
    /// Shows a message to the operator in the error style.
    virtual void showError(const std::string& message) = 0;
};

} // namespace survey
