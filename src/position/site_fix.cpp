/*
 * Builds the operator's texts for a fix, from single values up to the full report line. fixReport
 * extends fixSummary, which in turn joins the coordinate, error and mode texts.
 */
#include "site_fix.h"

#include <QDateTime>

#include <cmath>

#include "core/decimal_text.h"

namespace survey {

double roundedCoordinate(double degrees) {
    // Keeps seven decimals: 12.91824904 scales to 129182490.4, rounds to 129182490 and comes back
    // as 12.918249.
    const double rounded = std::round(degrees * 1e7) / 1e7;
    return rounded == 0 ? 0.0 : rounded; // no "-0.0" for a position just south or west of zero
}

std::string coordinateText(double degrees) {
    return decimalText(roundedCoordinate(degrees));
}

std::string modeText(FixMode mode) {
    return mode == FixMode::ThreeD ? "3-D" : "2-D";
}

namespace {

// Keeps one decimal below a metre and whole metres from there on: 0.44 gives 0.4, and 3.6 gives 4.
std::string errorText(double metres) {
    if (metres < 1)
        return decimalText(std::round(metres * 10) / 10);
    return std::to_string(std::lround(metres));
}

} // namespace

std::string fixSummary(const SiteFix& fix) {
    std::string text = coordinateText(fix.latitude) + ", " + coordinateText(fix.longitude);
    if (fix.horizontalErrorM)
        text += " \u00b1" + errorText(*fix.horizontalErrorM) + " m";
    if (fix.satellites)
        text +=
            ", " + std::to_string(*fix.satellites) + (*fix.satellites == 1 ? " satellite" : " satellites");
    return text + ", " + modeText(fix.mode);
}

std::string fixReport(const SiteFix& fix) {
    std::string text = fixSummary(fix) + " at " + fixTimeText(fix.time);
    if (const auto difference = clockDifferenceText(fix.clockAhead))
        text += "; " + *difference;
    return text;
}

std::string fixTimeText(std::chrono::system_clock::time_point time) {
    // The cast drops what lies below a millisecond instead of rounding it.
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(millis, Qt::UTC).toString(Qt::ISODateWithMs).toStdString();
}

std::optional<std::string> clockDifferenceText(std::chrono::milliseconds clockAhead) {
    // The limit itself still counts as agreement: 60 s gives no text, 61 s gives "1 min".
    if (std::chrono::abs(clockAhead) <= std::chrono::minutes(1))
        return std::nullopt;
    // Rounded before it is split into hours and minutes, so 59 min 40 s becomes 60 minutes and
    // reads "1 h 0 min".
    const auto minutes = std::chrono::round<std::chrono::minutes>(std::chrono::abs(clockAhead)).count();
    std::string amount = std::to_string(minutes % 60) + " min";
    if (minutes >= 60)
        amount = std::to_string(minutes / 60) + " h " + amount;
    return "this computer's clock is " + amount +
           (clockAhead < std::chrono::milliseconds(0) ? " behind" : " ahead of") + " GNSS time";
}

std::string secondsText(std::chrono::milliseconds duration) {
    if (duration.count() % 1000 == 0)
        return std::to_string(duration.count() / 1000);
    return decimalText(static_cast<double>(duration.count()) / 1000.0);
}

} // namespace survey
