#include "intake.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "core/decimal_text.h"
#include "core/number_parsing.h"
#include "survey/scan_checks.h"

namespace survey {

namespace {

double readCoordinate(const std::string& label, const std::string& accepted, const std::string& text) {
    const auto value = parseDecimalReal(text);
    if (!value)
        throw NumberEntryError(label + " must be " + accepted + ", got '" + text + "'");
    return *value;
}

// Digits with an optional '+', blanks around: a whole number that is too large to be held, once parsing
// has failed.
bool isPositiveWholeNumber(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void takeText(const FormView& form, Entry entry, std::optional<std::string>& field) {
    auto text = form.entryText(entry);
    if (!text.empty())
        field = std::move(text);
}

} // namespace

bool checkFormFilled(FormView& form) {
    for (const Entry entry : allEntries) {
        if (!form.entryText(entry).empty()) {
            form.focusEntry(Entry::customerName);
            return true;
        }
    }
    return false;
}

std::int64_t readDepthRange(const std::string& text) {
    if (text.empty())
        throw NumberEntryError("Depth Range is empty: it must be " + depthRangeAccepted());
    const auto value = parseDecimalInteger(text);
    if (!value && isPositiveWholeNumber(text))
        throw NumberEntryError(
            "Depth Range must be a whole number of metres from " + std::to_string(smallestDepthRange) +
            " up to " + std::to_string(std::numeric_limits<std::int64_t>::max()) + ", got '" + text + "'");
    if (!value)
        throw NumberEntryError("Depth Range must be " + depthRangeAccepted() + ", got '" + text + "'");
    return *value;
}

void readFormEntries(const FormView& form, SurveyState& state) {
    takeText(form, Entry::customerName, state.customer);
    takeText(form, Entry::surveyorName, state.surveyor);
    if (auto location = form.entryText(Entry::locationName); !location.empty())
        state.locationName = location;
    if (auto depth = form.entryText(Entry::depthRange); !depth.empty())
        state.depthRange = readDepthRange(depth);
    if (auto latitude = form.entryText(Entry::latitude); !latitude.empty())
        state.latitude = readCoordinate("Latitude", latitudeAccepted(), latitude);
    if (auto longitude = form.entryText(Entry::longitude); !longitude.empty())
        state.longitude = readCoordinate("Longitude", longitudeAccepted(), longitude);
    state.latitudeText = decimalText(state.latitude);
    state.longitudeText = decimalText(state.longitude);
    takeText(form, Entry::recipientAddress, state.recipient);
    takeText(form, Entry::senderAddress, state.sender);
    takeText(form, Entry::passCode, state.passCode);
}

} // namespace survey
