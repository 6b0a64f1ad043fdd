#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/settings.h"
#include "form_view.h"
#include "scan_checks.h"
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

/// Every entry and setting that a Profile Scan with this form cannot use, in the order of the form with the
/// settings last: the numbers that cannot be read (a decimal comma is named), an empty Depth Range, a first
/// scan without a Customer Name, and everything scanInputRefusals refuses in the record as the intake
/// would leave it. An entry is refused once, for its first fault. The record itself is left alone.
std::vector<Refusal> formRefusals(const FormView& form, const SurveyState& state, const Settings& settings,
                                  const std::filesystem::path& workingFolder = ".");

/// Marks on `form` every entry that `refusals` names (the first gets the focus); nothing when none names one.
void markRefusedEntries(FormView& form, const std::vector<Refusal>& refusals);

/// The Depth Range entry's text read as a whole number; throws NumberEntryError otherwise (empty included).
std::int64_t readDepthRange(const std::string& text);

} // namespace survey
