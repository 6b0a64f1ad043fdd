#pragma once

#include <filesystem>
#include <ostream>
#include <string>

#include "app/action_job.h"
#include "app/app_context.h"
#include "survey/form_view.h"

namespace survey {

/// The Profile Scan as a job's body: the scan of `context` over `form`, its diagnostic lines on `out`,
/// waiting and announcing through the job; the figures are shown (the operator's turn) when `showFigures`.
/// An empty form gives a refused outcome.
ActionOutcome runScanJob(AppContext& context, FormView& form, JobServices& job, std::ostream& out,
                         bool showFigures);

/// What a cancelled scan of `state` says: "Profile Scan of Acme cancelled while waiting for the unit;
/// nothing was written", naming the files of the customer folder written since `started`.
std::string scanCancelledText(const SurveyState& state, const std::string& lastStep,
                              std::filesystem::file_time_type started);

} // namespace survey
