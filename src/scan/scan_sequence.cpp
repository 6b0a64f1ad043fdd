#include "scan_sequence.h"

#include <stdexcept>
#include <string>

#include "maps/profile_maps.h"
#include "report/result_archive.h"
#include "report/survey_report.h"
#include "scan/customer_folder.h"
#include "scan/profile_file.h"
#include "scan/profile_synthesis.h"
#include "scan/unit_link.h"
#include "survey/intake.h"
#include "survey/scan_checks.h"

namespace survey {

namespace {

ExclusiveLock customerFolderStep(SurveyState& state, const Settings& settings) {
    state.path = state.CustomerName;
    if (!state.CustomerName)
        throw std::runtime_error("no customer name yet: fill Customer Name for the first scan");
    // Whatever can be refused from the entries is refused here, before the first file and the unit's waits.
    checkScanInputs(state, settings);
    return prepareCustomerFolder(*state.path);
}

} // namespace

bool scanForMaps(SurveyState& state, FormView& form, ScanServices& services) {
    if (!insert(form)) {
        form.showError(emptyFormMessage);
        return false;
    }
    MapsHeadStart mapsHeadStart;
    InputFromUnit(form, state);
    const ExclusiveLock customerLock = customerFolderStep(state, services.settings);
    CsvRowWriter employee_writer = openProfileFile(profileFilePath(*state.path, *state.CustomerName));
    ConnectUnit3D(state, form, services.random, [&] { checkSensors(form, services); });
    if (state.searchType == "W" && insert(form)) {
        announceStep(services, "Writing the profile data…");
        SourceWrite(state.miX, state.maX, state.miY, state.maY, state.divi, state.source1, state.source2,
                    state.source3.value(), state.miRand, state.maRand, state.lat, state.lon, employee_writer,
                    services.random, services.out);
    }
    employee_writer.close();
    announceStep(services, "Drawing maps…");
    ReportFigures figures;
    drawProfileMaps(
        state, services.out,
        [&figures](const std::string& file, QImage image) { figures.add(file, std::move(image)); },
        &mapsHeadStart);
    announceStep(services, "Writing the report…");
    writeSurveyReport(state, services.settings, services.clock, services.out, &figures);
    if (services.showFigures) {
        if (services.progress)
            services.progress->operatorTurn("Close the map windows to finish the archive");
        showProfileMaps();
    }
    announceStep(services, "Writing the archive…");
    zipCustomerFolder(state.CustomerName.value());
    return true;
}

} // namespace survey
