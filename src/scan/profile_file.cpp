#include "profile_file.h"
#include "core/utf8_path.h"

#include <stdexcept>

namespace survey {

CsvRowWriter::CsvRowWriter(const std::filesystem::path& file)
    : file_(file, "the profile data file " + utf8FromPath(file)) {}

std::string csvField(const std::string& text) {
    // Only a comma, a quote or a line break forces quoting; spaces alone do not.
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (const char c : text) {
        // A quote inside a field is doubled: a"b becomes "a""b".
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

void CsvRowWriter::writeRow(const std::vector<std::string>& fields) {
    if (!file_.isOpen())
        throw std::runtime_error(file_.description() + " is already closed");
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += ',';
        line += csvField(fields[i]);
    }
    line += "\r\n";
    file_.write(line);
}

void CsvRowWriter::close() {
    // Closing a writer whose file is no longer open does nothing.
    if (file_.isOpen())
        file_.commit();
}

CsvRowWriter openProfileFile(const std::filesystem::path& file) {
    CsvRowWriter writer(file);
    writer.writeRow(profileHeader);
    return writer;
}

} // namespace survey
