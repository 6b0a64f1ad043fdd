/*
 * Loads a CSV profile into five parallel series and prints a single series as text.
 * readProfileData reads the whole file into memory, has parseCsv split it into rows of strings,
 * locates the wanted columns in the first row, and converts their fields in each later row. Bad
 * rows and fields throw, so a returned result has five series of equal length.
 */
#include "profile_data.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>

#include "core/decimal_text.h"
#include "core/number_parsing.h"
#include "core/utf8_path.h"

namespace survey {

namespace {

using Row = std::vector<std::string>;

std::string readWholeFile(const std::filesystem::path& file) {
    // Cleared so that an error number left by an earlier call is not reported as the reason for
    // this failure.
    errno = 0;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read the profile data file " + utf8FromPath(file) +
                                 (errno ? std::string(": ") + std::strerror(errno) : std::string()));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw std::runtime_error("cannot read the profile data file " + utf8FromPath(file));
    return text;
}

// Splits CSV text into rows of fields; quoted fields may hold commas, quotes (doubled) and line breaks.
std::vector<Row> parseCsv(const std::string& text, const std::filesystem::path& file) {
    std::vector<Row> rows;
    Row row;
    std::string field;
    // quoted means that commas and line breaks are currently plain text. rowStarted tells a blank
    // line from a row whose fields are merely empty.
    bool quoted = false;
    bool rowStarted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // Inside quotes, a""b becomes a"b: the first quote is added and the second skipped.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
            continue;
        }
        if (c == '"') {
            quoted = true;
            rowStarted = true;
        } else if (c == ',') {
            row.push_back(std::move(field));
            // A moved-from string has an unspecified value, so it is cleared before the next field
            // is collected.
            field.clear();
            rowStarted = true;
        } else if (c == '\n' || c == '\r') {
            // CR LF counts as one row end; a lone CR ends a row too.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            // Blank lines give no row, but a line holding only "" gives a row with one empty
            // field.
            if (rowStarted || !field.empty()) {
                row.push_back(std::move(field));
                rows.push_back(std::move(row));
            }
            row.clear();
            field.clear();
            rowStarted = false;
        } else {
            field += c;
            rowStarted = true;
        }
    }
    if (quoted)
        throw std::runtime_error("profile data file " + utf8FromPath(file) +
                                 ": a quoted field is not closed");
    // Stores the last row when the text does not end with a line break.
    if (rowStarted || !field.empty()) {
        row.push_back(std::move(field));
        rows.push_back(std::move(row));
    }
    return rows;
}

// The match is exact, including case and spaces, and the first of several columns with the same
// name wins.
std::size_t columnIndex(const Row& header, const std::string& name, const std::filesystem::path& file) {
    for (std::size_t i = 0; i < header.size(); ++i)
        if (header[i] == name)
            return i;
    throw std::runtime_error("profile data file " + utf8FromPath(file) + " has no column \"" + name + "\"");
}

} // namespace

ProfileData readProfileData(const std::filesystem::path& file) {
    const std::vector<Row> rows = parseCsv(readWholeFile(file), file);
    // An empty file gets an empty header, so it is reported as lacking its first wanted column.
    const Row header = rows.empty() ? Row{} : rows.front();
    ProfileData data;
    // Ties each header name to the series it fills, so the lookup and the conversion below run
    // over the same table in the same order.
    const std::array<std::pair<const char*, std::vector<double>*>, 5> columns{{
        {"horizontal", &data.horizontal},
        {"vertical", &data.vertical},
        {"Res", &data.Res},
        {"Latitude", &data.Latitude},
        {"Longitude", &data.Longitude},
    }};
    std::array<std::size_t, 5> indices{};
    for (std::size_t c = 0; c < columns.size(); ++c)
        indices[c] = columnIndex(header, columns[c].first, file);
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const Row& row = rows[r];
        const std::string where =
            "profile data file " + utf8FromPath(file) + ", line " + std::to_string(r + 1);
        // The indices were found in the header, so equal lengths ensure that they are also valid
        // in this row.
        if (row.size() != header.size())
            throw std::runtime_error(where + ": " + std::to_string(row.size()) +
                                     " fields where the header has " + std::to_string(header.size()));
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const std::string& text = row[indices[c]];
            const std::optional<double> value = parseDecimalReal(text);
            if (!value)
                throw std::runtime_error(where + ", column \"" + columns[c].first + "\": \"" + text +
                                         "\" is not a number");
            columns[c].second->push_back(*value);
        }
    }
    return data;
}

void printColumnListing(std::ostream& out, const std::string& name, const std::vector<double>& values) {
    // The width is that of the largest row number plus four spaces: 12 rows end at number 11,
    // which gives 6.
    const std::size_t width = std::to_string(values.empty() ? 0 : values.size() - 1).size() + 4;
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::string number = std::to_string(i);
        number.resize(width, ' ');
        out << number << decimalText(values[i]) << '\n';
    }
    out << "Column " << name << ": " << values.size() << " rows\n";
}

} // namespace survey
