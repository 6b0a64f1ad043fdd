#include "intake.h"

#include <optional>

#include "core/decimal_text.h"
#include "core/number_parsing.h"

namespace survey {

namespace {

double readCoordinate(const std::string& label, const std::string& text) {
    const auto value = parseDecimalReal(text);
    if (!value)
        throw NumberEntryError(label + " is not a number: '" + text + "'");
    return *value;
}

void takeText(const FormView& form, Entry entry, std::optional<std::string>& field) {
    auto text = form.entryText(entry);
    if (!text.empty())
        field = std::move(text);
}

} // namespace

bool insert(FormView& form) {
    for (const Entry entry : allEntries) {
        if (!form.entryText(entry).empty()) {
            form.focusEntry(Entry::name_field);
            return true;
        }
    }
    return false;
}

std::int64_t readDepthRange(const std::string& text) {
    const auto value = parseDecimalInteger(text);
    if (!value)
        throw NumberEntryError("Depth Range is not a whole number: '" + text + "'");
    return *value;
}

void InputFromUnit(const FormView& form, SurveyState& state) {
    takeText(form, Entry::name_field, state.CustomerName);
    takeText(form, Entry::course_field, state.SurveyorName);
    if (auto place = form.entryText(Entry::address_field); !place.empty())
        state.placeName = place;
    if (auto depth = form.entryText(Entry::sem_field); !depth.empty())
        state.maY = readDepthRange(depth);
    if (auto latitude = form.entryText(Entry::form_no_field); !latitude.empty())
        state.lat = readCoordinate("Latitude", latitude);
    if (auto longitude = form.entryText(Entry::contact_no_field); !longitude.empty())
        state.lon = readCoordinate("Longitude", longitude);
    state.lat_str = decimalText(state.lat);
    state.lon_str = decimalText(state.lon);
    takeText(form, Entry::To_email_id_field, state.toaddr);
    takeText(form, Entry::From_email_id_field, state.fromaddr);
    takeText(form, Entry::mailCode_id_field, state.passcode);
}

} // namespace survey
