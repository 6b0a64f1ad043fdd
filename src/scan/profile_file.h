#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace survey {

/// CSV rows into a file: comma separated, double-quote quoting only where a field needs it, CR LF after
/// every row. Throws std::runtime_error when the file cannot be opened or written.
class CsvRowWriter {
public:
    /// Creates the file, or empties an existing one.
    explicit CsvRowWriter(const std::filesystem::path& file);
    void writeRow(const std::vector<std::string>& fields);
    /// Flushes and closes the file; later rows are refused.
    void close();
    bool isOpen() const { return stream_.is_open(); }

private:
    std::filesystem::path file_;
    std::ofstream stream_;
};

/// The profile data file's column names, in file order.
inline const std::vector<std::string> profileHeader{"horizontal", "vertical", "Res", "Latitude", "Longitude"};

/// The profile data file of a customer: <folder>/<customer>.csv.
std::filesystem::path profileFilePath(const std::string& folder, const std::string& customer);

/// Creates (or empties) the profile data file and writes its header row; the file stays open.
CsvRowWriter openProfileFile(const std::filesystem::path& file);

/// One field with the quoting the writer applies.
std::string csvField(const std::string& text);

} // namespace survey
