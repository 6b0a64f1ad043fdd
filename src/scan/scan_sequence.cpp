#include "scan_sequence.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "core/cancellation.h"
#include "maps/map_image_files.h"
#include "maps/profile_maps.h"
#include "report/result_archive.h"
#include "report/survey_report.h"
#include "scan/customer_folder.h"
#include "scan/profile_file.h"
#include "scan/profile_synthesis.h"
#include "scan/unit_link.h"
#include "survey/customer_files.h"
#include "survey/intake.h"
#include "survey/scan_checks.h"

namespace survey {

namespace {

// Whatever can be refused from the entries is refused at once, before the record changes, the first file
// and the unit's waits; that includes an empty Depth Range, which the depth step reads again and could not
// use. Each refused entry is marked on the form.
void refuseUnusableEntries(const SurveyState& state, FormView& form, const Settings& settings) {
    std::vector<Refusal> refusals = formRefusals(form, state, settings);
    if (refusals.empty())
        return;
    markRefusedEntries(form, refusals);
    throw EntriesRefused(std::move(refusals));
}

ExclusiveLock customerFolderStep(SurveyState& state) {
    state.customerFolder = state.customer;
    if (!state.customer)
        throw std::logic_error("no customer name after the entries were checked");
    return prepareCustomerFolder(*state.customerFolder);
}

} // namespace

bool runProfileScan(SurveyState& state, FormView& form, ScanServices& services) {
    if (!checkFormFilled(form)) {
        form.showError(emptyFormMessage);
        return false;
    }
    refuseUnusableEntries(state, form, services.settings);
    // The record takes the entries only once the report can draw every text of them.
    SurveyState taken = state;
    readFormEntries(form, taken);
    checkReportTextsDrawable(taken, services.settings);
    state = std::move(taken);
    const ExclusiveLock customerLock = customerFolderStep(state);
    // Started once the entries are taken: a refused entry ends the scan before any worker thread exists.
    MapsHeadStart mapsHeadStart;
    CsvRowWriter profileRows = openProfileFile(CustomerFiles::ofRecord(state).value().dataFile());
    runDepthStep(state, form, services.random, [&] { checkUnit(form, services); });
    // Input is held back during a scan, so the form is still filled; the completeness check's focus move
    // back to Customer Name is made once more because the operator sees it after the unit check.
    form.focusEntry(Entry::customerName);
    announceStep(services, "Writing the profile data…");
    synthesiseProfile(profileGrid(state), ValueRange{}, profileRows, services.random, services.out);
    profileRows.close();
    announceStep(services, "Drawing maps…");
    // The window thread only builds and renders the figures; what they show is worked out here, and the
    // images are encoded and written meanwhile on threads of their own.
    ProfileMaps maps = workOutProfileMaps(state, services.out);
    MapImageFiles imageFiles(CustomerFiles::ofRecord(state).value());
    ReportFigures figures;
    const Cancellation* cancellation = currentCancellation();
    runWithWidgets(services, [&] {
        drawProfileMaps(
            std::move(maps),
            [&imageFiles, &figures, cancellation](const std::string& file, QImage image) {
                imageFiles.add(file, image);
                // A cancel lets the image in hand be written and stops before the next one is drawn.
                if (cancellation)
                    cancellation->stopIfCancelled();
                figures.add(file, std::move(image));
            },
            &mapsHeadStart);
    });
    imageFiles.finish();
    announceStep(services, "Writing the report…");
    writeSurveyReport(state, services.settings, services.clock, services.out, &figures);
    if (services.showFigures && services.progress)
        services.progress->operatorTurn("Close the map windows to finish the archive");
    announceStep(services, "Writing the archive…");
    zipCustomerFolder(state.customer.value());
    return true;
}

} // namespace survey
