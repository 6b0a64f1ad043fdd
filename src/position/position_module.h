#pragma once

#include <memory>

#include "core/settings.h"
#include "position/position_source.h"

// The seam between the program and its receiver module (see CMakeLists.txt): the module exports one
// function, by this name, that does what makePositionSource does.

namespace survey {

/// The module's file name.
inline constexpr const char* positionModuleName = "survey-form-gnss.so";

/// The name of the module's entry point.
inline constexpr const char* positionModuleEntry = "survey_form_position_source";

/// The entry point's type: makePositionSource, with the source handed over as a raw pointer that the
/// caller owns. Throws as makePositionSource does.
using PositionModuleEntry = PositionSource* (*)(const Settings& settings);

} // namespace survey
