#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/settings.h"

namespace survey {

/// The three source depths, in metres, that the depth step draws from the depth range.
struct SourceDepths {
    double first = 150;
    double second = 200;
    std::optional<double> third; // drawn by the depth step before any reader; shown in the report only
};

/// What the form fed: each field takes its entry's text at a scan's intake when the entry is filled, and
/// keeps it otherwise (the default or the setting until a scan has taken one).
struct FormValues {
    std::optional<std::string> customer; // no value until an intake finds Customer Name filled
    std::optional<std::string> surveyor; // default surveyor setting
    std::string locationName = " Zazer";
    std::int64_t depthRange = 300; // metres; the depth step reads its entry once more
    double latitude = 12.918249;   // site, decimal degrees
    double longitude = 80.194524;
    std::string latitudeText = "12.918249"; // shortest decimal text of `latitude`, as the report prints it
    std::string longitudeText = "80.194524";
    std::optional<std::string> recipient; // default recipient setting
    std::optional<std::string> sender;    // default sender setting
};

/// What the last scan produced beyond its files.
struct ScanResults {
    std::optional<std::string> customerFolder; // set by the scan's folder step
    SourceDepths sourceDepths;
};

/// The secrets: never printed, logged or shown.
struct MailSecrets {
    std::optional<std::string> passCode; // mail password secret
};

/// The one record of survey values that the operator actions share, in its three parts. It belongs to the
/// window's thread (or the command line's): an action's job works on a copy and hands its copy back. The
/// values that never change are in survey_constants.h.
struct SurveyState : FormValues, ScanResults, MailSecrets {};

/// The record with its start-up values: the built-in defaults plus the configured surveyor and mail values.
SurveyState initialSurveyState(const Settings& settings);

} // namespace survey
