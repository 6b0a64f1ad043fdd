#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace survey::testing {

// Reads a PDF file with the poppler command-line tools, so the checks never trust our own writer's view.
// Positions are converted to millimetres from the page's top-left corner.

struct PdfWord {
    int page = 0; // from 1
    double xMin = 0;
    double yMin = 0;
    double xMax = 0;
    double yMax = 0;
    std::string text; // UTF-8
};

struct PdfFont {
    std::string name;
    std::string type;
    std::string encoding;
    bool embedded = false;
    bool subset = false; // named with a subset tag, "ABCDEF+"
};

struct PdfImage {
    int page = 0;
    int width = 0;
    int height = 0;
    std::string colour; // "rgb", "gray", ...
    std::string type;   // "image", "smask", ...
    int bitsPerComponent = 0;
    std::string encoding; // "image" (flate), "jpeg", ...
    double xPpi = 0;
    double yPpi = 0;
};

/// Standard output of `program` with `arguments`; fails the test when the program cannot run or fails.
std::string runTool(const std::string& program, const std::vector<std::string>& arguments);

/// Page sizes in millimetres, one per page.
std::vector<std::pair<double, double>> pdfPageSizes(const std::filesystem::path& file);

std::vector<PdfFont> pdfFonts(const std::filesystem::path& file);
std::vector<PdfImage> pdfImages(const std::filesystem::path& file);
std::vector<PdfWord> pdfWords(const std::filesystem::path& file);

/// The plain text of one page in reading order, as pdftotext gives it.
std::string pdfPageText(const std::filesystem::path& file, int page);

} // namespace survey::testing
