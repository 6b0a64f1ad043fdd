/*
 * Gets the receiver's position in two ways: printing it or putting it into entry texts blocks
 * until the fix comes, while the form gets a factory for waits that run beside it.
 */
#include "site_position.h"

#include <cmath>
#include <stop_token>

#include "app/gnss_position_action.h"
#include "core/decimal_text.h"
#include "position/position_backend.h"

namespace survey {

namespace {

SiteFix waitForReceiverFix(const Settings& settings) {
    // A default stop token can never ask for a stop, so this wait cannot be cancelled from here.
    return makePositionSource(settings)->waitForFix(std::stop_token());
}

} // namespace

void printReceiverFix(const Settings& settings, std::ostream& out) {
    const SiteFix fix = waitForReceiverFix(settings);
    // The error is rounded to a tenth: 3.27 becomes 32.7, then 33, then 3.3 m.
    out << "latitude: " << coordinateText(fix.latitude) << "\n"
        << "longitude: " << coordinateText(fix.longitude) << "\n"
        << "error: "
        << (fix.horizontalErrorM ? decimalText(std::round(*fix.horizontalErrorM * 10) / 10) + " m"
                                 : "not reported")
        << "\n"
        << "mode: " << modeText(fix.mode) << "\n"
        << "satellites: " << (fix.satellites ? std::to_string(*fix.satellites) : "not reported") << "\n"
        << "time: " << fixTimeText(fix.time) << "\n";
    if (const auto difference = clockDifferenceText(fix.clockAhead))
        out << "clock: " << *difference << "\n";
}

void takeReceiverPosition(std::map<Entry, std::string>& texts, const Settings& settings,
                          std::ostream& diagnostics) {
    // Comes before any change to texts, so a wait that throws leaves them as they were.
    const SiteFix fix = waitForReceiverFix(settings);
    diagnostics << "GNSS fix: " << fixReport(fix) << std::endl;
    texts[Entry::latitude] = coordinateText(fix.latitude);
    texts[Entry::longitude] = coordinateText(fix.longitude);
}

SitePositionWaitFactory receiverPositionWaits(const Settings& settings, std::ostream& diagnostics) {
    // The settings are copied, but the stream is held by reference and must outlive the factory
    // and its actions.
    return [settings, &diagnostics](SitePositionTargets targets) {
        return std::make_unique<GnssPositionAction>(
            std::move(targets),
            [settings]() -> std::shared_ptr<PositionSource> { return makePositionSource(settings); },
            diagnostics);
    };
}

} // namespace survey
