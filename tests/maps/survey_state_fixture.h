#pragma once

#include <string>

#include "survey/survey_state.h"

namespace survey::testing {

/// A survey record whose customer folder is `folder` (relative to the working folder) and whose customer
/// is `customer`; the profile data file is then folder/customer.csv.
inline SurveyState stateFor(const std::string& folder, const std::string& customer) {
    SurveyState state;
    state.customer = customer;
    state.customerFolder = folder;
    return state;
}

} // namespace survey::testing
