#pragma once

#include <filesystem>
#include <ostream>
#include <string>

#include "app/action_job.h"
#include "app/app_context.h"
#include "survey/form_view.h"

namespace survey {

/// What a Profile Scan starts from besides the form's texts: a copy of the survey record as it stands when
/// the scan starts, and the record's start-up values, to tell a value kept from the last scan from a
/// default.
struct ScanRequest {
    SurveyState record;
    SurveyState startUp;
};

/// The request of a scan that starts now from `context`'s record; on the thread that owns the record.
ScanRequest scanRequest(AppContext& context);

/// The Profile Scan as a job's body: the scan of a copy of `request.record` over `form` with `equipment`,
/// its diagnostic lines on `out`, waiting and announcing through the job; the figures are shown (the
/// operator's turn) when `showFigures`. The record as the scan left it goes to `job.keep`, also when the
/// scan fails. An empty form gives a refused outcome. The finished message names every value the scan
/// took from the last scan or a default instead of the form.
ActionOutcome runScanJob(const ScanRequest& request, const ScanEquipment& equipment, FormView& form,
                         JobServices& job, std::ostream& out, bool showFigures);

/// The record a scan job handed over with its end; null when it handed over none.
const SurveyState* scanRecord(const JobEnd& end);

/// What a cancelled scan of `state` says: "Profile Scan of Acme cancelled while waiting for the unit;
/// nothing was written", naming the files of the customer folder written since `started`.
std::string scanCancelledText(const SurveyState& state, const std::string& lastStep,
                              std::filesystem::file_time_type started);

} // namespace survey
