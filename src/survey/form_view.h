#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace survey {

/// The nine entries of the form, in row order.
enum class Entry {
    customerName,
    surveyorName,
    depthRange,
    latitude,
    longitude,
    senderAddress,
    passCode,
    recipientAddress,
    locationName,
};

inline constexpr std::array<Entry, 9> allEntries{
    Entry::customerName,  Entry::surveyorName, Entry::depthRange,       Entry::latitude,     Entry::longitude,
    Entry::senderAddress, Entry::passCode,     Entry::recipientAddress, Entry::locationName,
};

/// The nine entries' texts, in row order.
using FormTexts = std::array<std::string, allEntries.size()>;

/// The widget name of an entry, e.g. "customerName".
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
    /// Marks each of `entries` (in form order, at least one) as refused until it is edited, and moves the
    /// focus to the first. A form that cannot mark its entries only moves the focus.
    virtual void markRefused(const std::vector<Entry>& entries) { focusEntry(entries.front()); }
};

/// The texts of every entry of `form`, as it shows them now.
FormTexts formTexts(const FormView& form);

/// The text of `entry` among `texts`.
inline const std::string& entryOf(const FormTexts& texts, Entry entry) {
    return texts[static_cast<std::size_t>(entry)];
}

} // namespace survey
