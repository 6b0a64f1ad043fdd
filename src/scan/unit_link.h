#pragma once

#include "scan/scan_services.h"
#include "survey/form_view.h"

namespace survey {

/// The unit check: joins the unit's access point, waits, and probes the unit over HTTP.
/// Returns only when the unit has answered; a failed probe shows "Sensor 1 Connection Error" on the form
/// and throws, and any failure of the wireless control throws without a message on the form.
void checkSensors(FormView& form, ScanServices& services);

} // namespace survey
