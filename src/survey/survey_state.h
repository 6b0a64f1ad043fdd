#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/settings.h"

namespace survey {

/// The one record of survey values that the operator actions share.
/// Field names follow the survey vocabulary used throughout the program.
struct SurveyState {
    // Changed by the form intake and the scan.
    std::optional<std::string> CustomerName; // no value until an intake finds the entry filled
    std::optional<std::string> SurveyorName; // default surveyor setting
    std::string placeName = " Zazer";
    std::optional<std::string> path; // customer folder, set by the scan's folder step
    std::int64_t maY = 300;
    double lat = 12.918249;
    double lon = 80.194524;
    std::string lat_str = "12.918249";
    std::string lon_str = "80.194524";
    double source1 = 150;
    double source2 = 200;
    std::optional<double> source3;       // drawn by the depth step before any reader
    std::optional<std::string> toaddr;   // default recipient setting
    std::optional<std::string> fromaddr; // default sender setting
    std::optional<std::string> passcode; // mail password secret

    // Fixed values.
    std::string searchType = "W";
    std::string scale = "m";
    std::int64_t miX = 1;
    double maX = 7.4;
    std::int64_t miY = 1;
    std::int64_t divi = 15;
    std::int64_t miRand = 200;
    std::int64_t maRand = 1000;
    std::string surface = "Level Ground";
    std::int64_t ncolours = 12;
    std::string colourscheme = "spring";
    std::string lcolourscheme = "autumn";
};

/// The record with its start-up values: the built-in defaults plus the configured surveyor and mail values.
SurveyState initialSurveyState(const Settings& settings);

} // namespace survey
