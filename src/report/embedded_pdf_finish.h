#pragma once

#include <string>
#include <vector>

namespace survey {

/// What Qt's PDF writer does not write itself, added to a file it wrote:
/// - each text marked on a page by its marker colour (textMarker) becomes a span whose ActualText is
///   the text as typed, so readers copy out the characters, not the glyphs (a conjunct or a joined
///   Arabic letter has no character of its own), and is drawn in black;
/// - the embedded fonts, which are subsets, are named with a subset tag;
/// - the document information gains the author, subject and dates, the catalogue opens the
///   first page fitted to its width in one continuous column, and the trailer carries an /ID.
/// `pageTexts` holds, page by page, the texts in the order of their markers (marker n is text n - 1).
/// Throws ReportError when the file is not laid out as the writer lays it out.
struct FinishedFileDetails {
    std::string author;
    std::string subject;
    std::string date; ///< creation and modification date as a PDF date, "D:20260607090503+02'00'"; empty: the
                      ///< writer's
};
std::string finishEmbeddedFontFile(const std::string& pdf,
                                   const std::vector<std::vector<std::string>>& pageTexts,
                                   const FinishedFileDetails& details);

/// The colour, all but black, that marks text `index` (from 0) of a page: red 0, green and blue the
/// index + 1 in two bytes.
struct MarkerColour {
    int red;
    int green;
    int blue;
};
MarkerColour textMarker(std::size_t index);

} // namespace survey
