#include "scan_sequence.h"

#include <stdexcept>

#include "scan/customer_folder.h"
#include "scan/profile_file.h"
#include "scan/profile_synthesis.h"
#include "scan/unit_link.h"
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
    if (!insert(form)) {
        form.showError(emptyFormMessage);
        return false;
    }
    InputFromUnit(form, state);
    const std::string folder = customerFolderStep(state);
    CsvRowWriter employee_writer = openProfileFile(profileFilePath(folder, *state.CustomerName));
    ConnectUnit3D(state, form, services.random, [&] { checkSensors(form, services); });
    if (state.searchType == "W" && insert(form))
        SourceWrite(state.miX, state.maX, state.miY, state.maY, state.divi, state.source1, state.source2,
                    state.source3.value(), state.miRand, state.maRand, state.lat, state.lon, employee_writer,
                    services.random, services.out);
    throw std::runtime_error("the scan stops after the profile data: "
                             "the maps, the report and the archive are not part of this build yet");
}

} // namespace survey
