#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/file_system.h"

namespace survey {

/// CSV rows into a file: comma separated, double-quote quoting only where a field needs it, CR LF after
/// every row. The rows go to a temporary file beside the final one, which appears under its name only when
/// `close` completes it; until then an earlier file of that name stays as it was. Throws std::runtime_error
/// naming the file and the cause when it cannot be created or written.
class CsvRowWriter {
public:
    explicit CsvRowWriter(const std::filesystem::path& file);
    void writeRow(const std::vector<std::string>& fields);
    /// Completes the file and puts it in place under its name; later rows are refused.
    void close();
    /// Drops the rows written so far: the final name is not touched. Never fails.
    void discard() noexcept { file_.discard(); }
    bool isOpen() const { return file_.isOpen(); }

private:
    AtomicFile file_;
};

/// The profile data file's column names, in file order.
inline const std::vector<std::string> profileHeader{"horizontal", "vertical", "Res", "Latitude", "Longitude"};

/// Starts the profile data file with its header row; the file stays open, and a file of that name stays
/// unchanged until the writer is closed. A writer dropped without `close` leaves no trace.
CsvRowWriter openProfileFile(const std::filesystem::path& file);

/// One field with the quoting the writer applies.
std::string csvField(const std::string& text);

} // namespace survey
