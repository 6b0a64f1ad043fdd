#pragma once

#include <functional>
#include <string>
#include <vector>

namespace survey {

/// The width in millimetres of a UTF-8 text set at a size in points, as the drawing back end measures it.
using TextMeasure = std::function<double(const std::string& text, double sizePt)>;

/// How one text is set: its size and its lines, top to bottom.
struct FittedText {
    double sizePt = 0;
    std::vector<std::string> lines;
};

/// Where a text may run: it starts at `start`; it is left alone while it ends at or before `pageEdge`,
/// and once changed it must end at or before `marginEdge` (all in mm from the page's left edge).
struct TextRoom {
    double start = 0;
    double pageEdge = 0;
    double marginEdge = 0;
};

/// The smallest size a text is set at to make it fit.
inline constexpr double smallestFittedSizePt = 8.0;

/// Sets `text` at `sizePt` when it ends inside the page's edge. Otherwise sets it at the largest size (in
/// steps of 0.1 pt, down to smallestFittedSizePt) at which it ends inside the margin; and when even that
/// size is too large, wraps it at smallestFittedSizePt into lines that each end inside the margin, breaking
/// at blanks (a blank at a break is dropped) and inside a word only where the word alone is too long.
/// Every other character of the text is kept, in order.
FittedText fitText(const std::string& text, double sizePt, TextRoom room, const TextMeasure& measure);

/// The distance in millimetres between the baselines of wrapped lines set at `sizePt`.
double wrappedLinePitch(double sizePt);

} // namespace survey
