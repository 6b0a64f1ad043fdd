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
    if (value)
        return *value;
    std::string pointed = text;
    std::replace(pointed.begin(), pointed.end(), ',', '.');
    if (pointed != text && parseDecimalReal(pointed))
        throw NumberEntryError(label + " '" + text +
                               "' has a decimal comma: use a decimal point: " + pointed);
    throw NumberEntryError(label + " must be " + accepted + ", got '" + text + "'");
}

// Runs one step of the intake on `state`, adding its failure as the entry's refusal.
template <typename Step> void tryStep(std::vector<Refusal>& refusals, Entry entry, Step step) {
    try {
        step();
    } catch (const NumberEntryError& error) {
        refusals.push_back({entry, error.what()});
    }
}

bool refused(const std::vector<Refusal>& refusals, std::optional<Entry> entry) {
    return std::any_of(refusals.begin(), refusals.end(),
                       [&](const Refusal& refusal) { return entry && refusal.entry == entry; });
}

// Form order, the settings after the entries.
std::size_t formPlace(const Refusal& refusal) {
    return refusal.entry ? static_cast<std::size_t>(*refusal.entry) : allEntries.size();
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

// An empty entry leaves the field as it was, so a configured surveyor or recipient survives.
void takeText(const FormView& form, Entry entry, std::optional<std::string>& field) {
    auto text = form.entryText(entry);
    if (!text.empty())
        field = std::move(text);
}

} // namespace

bool checkFormFilled(FormView& form) {
    for (const Entry entry : allEntries) {
        if (!form.entryText(entry).empty()) {
            // Focus goes to Customer Name whichever entry was found filled.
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

void markRefusedEntries(FormView& form, const std::vector<Refusal>& refusals) {
    std::vector<Entry> entries;
    for (const Refusal& refusal : refusals)
        if (refusal.entry)
            entries.push_back(*refusal.entry);
    if (!entries.empty())
        form.markRefused(entries);
}

std::vector<Refusal> formRefusals(const FormView& form, const SurveyState& state, const Settings& settings,
                                  const std::filesystem::path& workingFolder) {
    SurveyState taken = state;
    std::vector<Refusal> refusals;
    const std::string depth = form.entryText(Entry::depthRange);
    tryStep(refusals, Entry::depthRange, [&] { taken.depthRange = readDepthRange(depth); });
    if (auto latitude = form.entryText(Entry::latitude); !latitude.empty())
        tryStep(refusals, Entry::latitude,
                [&] { taken.latitude = readCoordinate("Latitude", latitudeAccepted(), latitude); });
    if (auto longitude = form.entryText(Entry::longitude); !longitude.empty())
        tryStep(refusals, Entry::longitude,
                [&] { taken.longitude = readCoordinate("Longitude", longitudeAccepted(), longitude); });
    if (auto customer = form.entryText(Entry::customerName); !customer.empty())
        taken.customer = customer;
    else if (!taken.customer)
        refusals.push_back(
            {Entry::customerName, "no customer name yet: fill Customer Name for the first scan"});
    takeText(form, Entry::surveyorName, taken.surveyor);
    if (auto location = form.entryText(Entry::locationName); !location.empty())
        taken.locationName = location;
    for (Refusal& refusal : scanInputRefusals(taken, settings, workingFolder))
        if (!refused(refusals, refusal.entry))
            refusals.push_back(std::move(refusal));
    std::stable_sort(refusals.begin(), refusals.end(),
                     [](const Refusal& a, const Refusal& b) { return formPlace(a) < formPlace(b); });
    return refusals;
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
    // Rebuilt from the numbers after both are read, so the texts match the record even when an
    // entry was empty.
    state.latitudeText = decimalText(state.latitude);
    state.longitudeText = decimalText(state.longitude);
    takeText(form, Entry::recipientAddress, state.recipient);
    takeText(form, Entry::senderAddress, state.sender);
    takeText(form, Entry::passCode, state.passCode);
}

} // namespace survey
