#include "text_fitting.h"

#include <cmath>

namespace survey {

namespace {

constexpr double pointsPerMm = 72.0 / 25.4;

bool startsCharacter(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
}

/// The longest start of `word`, cut between characters, that still fits `width`; at least one character.
std::size_t fittingPrefix(const std::string& word, double width, double sizePt, const TextMeasure& measure) {
    std::size_t fits = 0;
    for (std::size_t end = 1; end <= word.size(); ++end) {
        if (end < word.size() && !startsCharacter(word[end]))
            continue;
        if (fits > 0 && measure(word.substr(0, end), sizePt) > width)
            break;
        fits = end;
    }
    return fits;
}

std::vector<std::string> wrappedLines(const std::string& text, double width, double sizePt,
                                      const TextMeasure& measure) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t blank = text.find(' ', at);
        std::string word = text.substr(at, blank == std::string::npos ? std::string::npos : blank - at);
        at = blank == std::string::npos ? text.size() + 1 : blank + 1;
        const std::string joined = line.empty() ? word : line + " " + word;
        if (measure(joined, sizePt) <= width) {
            line = joined;
            continue;
        }
        if (!line.empty())
            lines.push_back(line);
        while (!word.empty() && measure(word, sizePt) > width) {
            const std::size_t cut = fittingPrefix(word, width, sizePt, measure);
            lines.push_back(word.substr(0, cut));
            word.erase(0, cut);
        }
        line = word;
    }
    lines.push_back(line);
    return lines;
}

} // namespace

FittedText fitText(const std::string& text, double sizePt, TextRoom room, const TextMeasure& measure) {
    const double width = measure(text, sizePt);
    if (room.start + width <= room.pageEdge)
        return {sizePt, {text}};
    const double available = room.marginEdge - room.start;
    double size = std::floor(sizePt * available / width * 10) / 10;
    while (size >= smallestFittedSizePt && measure(text, size) > available)
        size -= 0.1;
    if (size >= smallestFittedSizePt)
        return {size, {text}};
    return {smallestFittedSizePt, wrappedLines(text, available, smallestFittedSizePt, measure)};
}

double wrappedLinePitch(double sizePt) {
    return 1.25 * sizePt / pointsPerMm;
}

} // namespace survey
