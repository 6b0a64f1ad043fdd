#include "centre_band.h"

namespace survey {

double deltaXX(double miX, double maX, std::int64_t divi) {
    return (maX - miX) / static_cast<double>(divi);
}

double midX(double miX, double maX) {
    return (maX + miX) / 2;
}

bool inCentreBand(double x, double midX, double deltaXX) {
    return midX - 1.2 * deltaXX < x && x < midX + 1.2 * deltaXX;
}

std::vector<Point2> lineSeries(const ProfileData& data, double midX, double deltaXX) {
    std::vector<Point2> line;
    for (std::size_t i = 0; i < data.horizontal.size(); ++i)
        if (inCentreBand(data.horizontal[i], midX, deltaXX))
            line.push_back({data.vertical[i], data.Res[i]});
    return line;
}

} // namespace survey
