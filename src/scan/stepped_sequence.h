#pragma once

#include <vector>

namespace survey {

/// The stepped sequence from `start` towards `stop` (never reached) by `step`.
/// The count is ceil((stop - start) / step) in double arithmetic; a count of 0 or less gives no elements.
/// Element 0 is start, element 1 is start + step, and element k >= 2 is start + k * d with
/// d = (start + step) - start, so later elements follow the step as it was actually realised.
/// Throws std::invalid_argument for a zero step or a count that is not a finite number, and
/// std::length_error for a count too large to hold.
std::vector<double> steppedSequence(double start, double stop, double step);

} // namespace survey
