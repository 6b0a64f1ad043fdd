#include "profile_file.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace survey {

CsvRowWriter::CsvRowWriter(const std::filesystem::path& file) : file_(file) {
    errno = 0;
    stream_.open(file, std::ios::binary | std::ios::trunc);
    if (!stream_)
        throw std::runtime_error("cannot open the profile data file " + file.string() + " for writing" +
                                 (errno ? std::string(": ") + std::strerror(errno) : std::string()));
}

std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

void CsvRowWriter::writeRow(const std::vector<std::string>& fields) {
    if (!stream_.is_open())
        throw std::runtime_error("profile data file " + file_.string() + " is already closed");
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += ',';
        line += csvField(fields[i]);
    }
    line += "\r\n";
    stream_.write(line.data(), static_cast<std::streamsize>(line.size()));
    if (!stream_)
        throw std::runtime_error("cannot write to the profile data file " + file_.string());
}

void CsvRowWriter::close() {
    if (!stream_.is_open())
        return;
    stream_.close();
    if (!stream_)
        throw std::runtime_error("cannot finish the profile data file " + file_.string());
}

std::filesystem::path profileFilePath(const std::string& folder, const std::string& customer) {
    return std::filesystem::path(folder + "/" + customer + ".csv");
}

CsvRowWriter openProfileFile(const std::filesystem::path& file) {
    CsvRowWriter writer(file);
    writer.writeRow(profileHeader);
    return writer;
}

} // namespace survey
