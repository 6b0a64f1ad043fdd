/*
 * Exports makePositionSource under the unmangled name that the program looks up, releasing the
 * source to the caller as a raw pointer.
 */
#include <type_traits>

#include "position/position_backend.h"
#include "position/position_module.h"

extern "C" __attribute__((visibility("default"))) survey::PositionSource*
survey_form_position_source(const survey::Settings& settings) {
    static_assert(std::is_same_v<decltype(&survey_form_position_source), survey::PositionModuleEntry>);
    return survey::makePositionSource(settings).release();
}
