#include "scan_sequence.h"

#include <stdexcept>

#include "scan/customer_folder.h"
#include "scan/profile_file.h"
#include "survey/intake.h"

namespace survey {

namespace {

const std::string& customerFolderStep(SurveyState& state) {
    state.path = state.CustomerName;
    if (!state.CustomerName)
        throw std::runtime_error("no customer name yet: fill Customer Name for the first scan");
    checkCustomerName(*state.CustomerName);
    ensureCustomerFolder(*state.path);
    return *state.path;
}

} // namespace

bool scanForMaps(SurveyState& state, FormView& form, ScanServices& services) {
    (void)services;
    if (!insert(form)) {
        form.showError(emptyFormMessage);
        return false;
    }
    InputFromUnit(form, state);
    const std::string folder = customerFolderStep(state);
    CsvRowWriter employee_writer = openProfileFile(profileFilePath(folder, *state.CustomerName));
    throw std::runtime_error("the scan stops after the profile data file: "
                             "the unit link and the later steps are not part of this build yet");
}

} // namespace survey
