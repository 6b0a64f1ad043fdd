#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace survey {

/// The five series of a profile data file, one entry per data row, in file order.
struct ProfileData {
    std::vector<double> horizontal; // surface position
    std::vector<double> vertical;   // depth
    std::vector<double> Res;        // resistivity
    std::vector<double> Latitude;
    std::vector<double> Longitude;
};

/// Reads a profile data file: comma-separated, double-quote quoting, CR LF or LF row ends, a header row and
/// then one number per field. The five columns are taken by header name in any order; other columns are
/// ignored. Throws std::runtime_error naming the file for a missing or unreadable file, a missing column,
/// a row with a different number of fields than the header, or a field that is not a number.
ProfileData readProfileData(const std::filesystem::path& file);

/// Prints a series as a column listing: one line per row with its row number and value in decimal text,
/// then a closing line that names the column.
void printColumnListing(std::ostream& out, const std::string& name, const std::vector<double>& values);

} // namespace survey
