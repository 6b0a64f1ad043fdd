#include "form_view.h"

namespace survey {

std::string_view entryName(Entry entry) {
    switch (entry) {
    case Entry::customerName:
        return "customerName";
    case Entry::surveyorName:
        return "surveyorName";
    case Entry::depthRange:
        return "depthRange";
    case Entry::latitude:
        return "latitude";
    case Entry::longitude:
        return "longitude";
    case Entry::senderAddress:
        return "senderAddress";
    case Entry::passCode:
        return "passCode";
    case Entry::recipientAddress:
        return "recipientAddress";
    case Entry::locationName:
        return "locationName";
    }
    // Reached only by a value outside the enumerators, such as a cast integer; the caller then
    // gets an empty name, not an exception.
    return "";
}

FormTexts formTexts(const FormView& form) {
    FormTexts texts;
    for (const Entry entry : allEntries)
        texts[static_cast<std::size_t>(entry)] = form.entryText(entry);
    return texts;
}

} // namespace survey
