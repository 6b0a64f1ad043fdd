#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "core/errors.h"
#include "form_view.h"
#include "survey_state.h"

namespace survey {

/// An entry whose text is not the number it must be.
class NumberEntryError : public InputError {
public:
    using InputError::InputError;
};

/// Completeness check: true when at least one of the nine entries holds text (a single blank counts),
/// and then the focus moves to the Customer Name entry; false, with the focus left alone, otherwise.
bool checkFormFilled(FormView& form);

/// Copies every filled entry into the record, in the fixed order customer, surveyor, location, depth range,
/// latitude, longitude, coordinate texts, recipient, sender, pass code. Empty entries leave their fields.
/// Throws NumberEntryError at the first number that cannot be read; the steps before it stay applied.
void readFormEntries(const FormView& form, SurveyState& state);

/// The Depth Range entry's text read as a whole number; throws NumberEntryError otherwise (empty included).
std::int64_t readDepthRange(const std::string& text);

} // namespace survey
