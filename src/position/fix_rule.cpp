/*
 * Decides whether a receiver's report may become the site's position and converts an accepted one.
 * refusal runs its checks in order and returns the first reason that applies, so later checks can
 * rely on earlier ones. siteFixOf depends on that result, and noFixText puts the last reason into
 * the message for a wait that ran out.
 */
#include "fix_rule.h"

#include <cmath>

#include "core/decimal_text.h"
#include "position/site_fix.h"

namespace survey {

FixRule fixRule(const Settings& settings) {
    // maxAge is not taken from the settings and keeps its default.
    FixRule rule;
    rule.wait = settings.gnssWait;
    rule.maxErrorM = settings.gnssMaxErrorM;
    return rule;
}

namespace {

/// Metres to a tenth, without a fraction when there is none: "95", "50.4".
std::string metresText(double metres) {
    // Rounding comes first, so 94.96 becomes 95 and prints without a fraction, while 50.44 prints
    // as 50.4.
    const double tenths = std::round(metres * 10) / 10;
    if (tenths == std::floor(tenths))
        return std::to_string(std::llround(tenths));
    return decimalText(tenths);
}

} // namespace

std::optional<std::string> refusal(const PositionReport& report, const FixRule& rule,
                                   std::chrono::steady_clock::time_point now) {
    if (report.fixDimensions == 0 || report.fixDimensions == 1)
        return "the receiver reports no fix";
    if (report.fixDimensions != 2 && report.fixDimensions != 3)
        return "the receiver reports fix mode " + std::to_string(report.fixDimensions) +
               ", which is neither 2-D nor 3-D";
    // The finite checks are needed because not-a-number compares false with any limit and would
    // pass the range tests.
    if (!std::isfinite(report.latitude) || !std::isfinite(report.longitude) ||
        std::abs(report.latitude) > 90 || std::abs(report.longitude) > 180)
        return "the receiver's fix carries no usable position";
    if (!report.time)
        return "the receiver's fix carries no time";
    // Compared in milliseconds, so with a limit of 5000 an age of 5000 passes and 5001 is refused;
    // only the message rounds to seconds.
    const auto age = std::chrono::duration_cast<std::chrono::milliseconds>(now - report.arrival);
    if (age > rule.maxAge)
        return "the receiver's last fix came " + secondsText(std::chrono::round<std::chrono::seconds>(age)) +
               " s ago";
    if (std::isinf(report.horizontalErrorM) || report.horizontalErrorM < 0)
        return "the receiver reports an error estimate of " +
               std::string(std::isinf(report.horizontalErrorM)
                               ? (report.horizontalErrorM < 0 ? "-inf" : "inf")
                               : metresText(report.horizontalErrorM)) +
               " m, which no fix can have";
    // An error equal to the limit is accepted, and an unreported one, not-a-number, passes both
    // error checks.
    if (std::isfinite(report.horizontalErrorM) && report.horizontalErrorM > rule.maxErrorM) {
        return "the receiver's fix has a horizontal error of " + metresText(report.horizontalErrorM) +
               " m, more than the " + metresText(rule.maxErrorM) + " m allowed (gnss/max_error_m)";
    }
    return std::nullopt;
}

std::string noFixText(const FixRule& rule, const std::optional<std::string>& lastRefusal) {
    std::string text = "no fix after " + secondsText(rule.wait) + " s";
    if (lastRefusal)
        text += ": " + *lastRefusal;
    return text;
}

// Call only with a report that refusal accepted: the time is dereferenced unchecked.
SiteFix siteFixOf(const PositionReport& report, std::optional<int> satellites,
                  std::chrono::system_clock::time_point computerTime) {
    SiteFix fix;
    fix.latitude = report.latitude;
    fix.longitude = report.longitude;
    fix.mode = report.fixDimensions >= 3 ? FixMode::ThreeD : FixMode::TwoD;
    // An unreported error leaves the field at its default instead of storing not-a-number.
    if (std::isfinite(report.horizontalErrorM))
        fix.horizontalErrorM = report.horizontalErrorM;
    fix.satellites = satellites;
    fix.time = *report.time;
    // Positive when the computer's clock is ahead of the receiver's time, negative when behind.
    fix.clockAhead = std::chrono::duration_cast<std::chrono::milliseconds>(computerTime - *report.time);
    return fix;
}

} // namespace survey
