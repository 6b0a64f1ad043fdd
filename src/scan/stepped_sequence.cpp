/*
 * Builds evenly stepped lists of doubles in two stages. elementCount settles the size and refuses
 * what cannot be laid out, and steppedSequence then fills a vector reserved to that size. The fill
 * runs on an integer index, so rounding in the elements cannot change how many there are.
 */
#include "stepped_sequence.h"

#include <cmath>
#include <cstddef>
#include <stdexcept>

#include "core/decimal_text.h"

namespace survey {

namespace {

// Far beyond any grid or coordinate list, yet small enough to convert to an index without overflow.
constexpr double maxCount = 1e9;

std::size_t elementCount(double start, double stop, double step) {
    if (step == 0.0)
        throw std::invalid_argument("stepped sequence from " + decimalText(start) + " towards " +
                                    decimalText(stop) + ": the step is zero");
    // From 0 towards 1 by 0.3 this is ceil(3.33) = 4, giving 0, 0.3, 0.6 and about 0.9. A step
    // that points away from stop makes the quotient negative.
    const double count = std::ceil((stop - start) / step);
    // NaN would pass both comparisons below and reach the integer cast, where it is undefined
    // behaviour.
    if (!std::isfinite(count))
        throw std::invalid_argument("stepped sequence from " + decimalText(start) + " towards " +
                                    decimalText(stop) + " by " + decimalText(step) +
                                    ": the number of elements is not a finite number");
    if (count <= 0.0)
        return 0;
    if (count > maxCount)
        throw std::length_error("stepped sequence from " + decimalText(start) + " towards " +
                                decimalText(stop) + " by " + decimalText(step) + ": too many elements");
    return static_cast<std::size_t>(count);
}

} // namespace

std::vector<double> steppedSequence(double start, double stop, double step) {
    const std::size_t count = elementCount(start, stop, step);
    std::vector<double> elements;
    elements.reserve(count);
    if (count == 0)
        return elements;
    elements.push_back(start);
    if (count == 1)
        return elements;
    elements.push_back(start + step);
    const double d = elements[1] - start;
    // Multiplying from start keeps rounding errors from piling up, as repeated addition would.
    for (std::size_t k = 2; k < count; ++k)
        elements.push_back(start + static_cast<double>(k) * d);
    return elements;
}

} // namespace survey
