#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/decimal_text.h"
#include "survey/survey_state.h"

namespace survey::testing {

/// Writes `text` to `file` as it stands.
inline void writeText(const std::filesystem::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

/// A profile data file laid out like the scan's: 15 surface positions from 1 in steps of 6.4 / 15, `depths`
/// depths from 1 in steps of depthRange / 15, shallow values 200..500, deep values 300..1000, and two thin
/// low bands where only the two middle columns take fresh values. Rows in grid order, CR LF row ends.
inline std::string profileCsv(std::int64_t depthRange, std::uint32_t seed, int depths = 15) {
    std::mt19937 random(seed);
    const auto draw = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    const double deltaX = (7.4 - 1) / 15;
    const double d = (1 + deltaX) - 1;
    const double deltaY = static_cast<double>(depthRange) / 15;
    const double band1 = static_cast<double>(depthRange) * 0.52;
    const double band2 = static_cast<double>(depthRange) * 0.75;
    const double bandWidth = static_cast<double>(depthRange) * 0.1;
    std::string text = "horizontal,vertical,Res,Latitude,Longitude\r\n";
    int value = 200;
    for (int j = 0; j < depths; ++j) {
        const double y = j == 0 ? 1.0 : 1 + j * deltaY;
        const bool band = (band1 < y && y < band1 + bandWidth) || (band2 < y && y < band2 + bandWidth);
        for (int i = 0; i < 15; ++i) {
            const double x = i == 0 ? 1.0 : (i == 1 ? 1 + deltaX : 1 + i * d);
            if (band) {
                if (i == 7 || i == 8)
                    value = draw(1, 200);
            } else if (y < static_cast<double>(depthRange) * 0.2) {
                value = draw(200, 500);
            } else {
                value = draw(300, 1000);
            }
            text += decimalText(x) + "," + decimalText(y) + "," + std::to_string(value) + "," +
                    decimalText(11.918249 + i * (2.0 / 15)) + "," + decimalText(79.194524 + j * (2.0 / 15)) +
                    "\r\n";
        }
    }
    return text;
}

/// A survey record whose customer folder is `folder` (relative to the working folder) and whose customer
/// is `customer`; the profile data file is then folder/customer.csv.
inline SurveyState stateFor(const std::string& folder, const std::string& customer) {
    SurveyState state;
    state.customer = customer;
    state.customerFolder = folder;
    return state;
}

} // namespace survey::testing
