// The platform-neutral part of the file-system module: the names of temporaries and lock files.
#include "file_system.h"
#include "core/utf8_path.h"

#include <algorithm>
#include <random>

namespace survey {

namespace {

constexpr std::string_view temporaryMark = ".tmp-";
constexpr std::size_t randomLength = 6;
constexpr std::string_view randomAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

static_assert(1 + temporaryMark.size() + randomLength == temporaryNameExtra);

bool isRandomPart(std::string_view part) {
    return part.size() == randomLength && std::all_of(part.begin(), part.end(), [](char c) {
               return randomAlphabet.find(c) != std::string_view::npos;
           });
}

} // namespace

bool isTemporaryName(std::string_view name, std::optional<std::string_view> finalName) {
    if (name.size() <= temporaryNameExtra || name.front() != '.')
        return false;
    const std::size_t markAt = name.size() - randomLength - temporaryMark.size();
    if (name.substr(markAt, temporaryMark.size()) != temporaryMark ||
        !isRandomPart(name.substr(name.size() - 6)))
        return false;
    return !finalName || name.substr(1, markAt - 1) == *finalName;
}

std::string temporaryNameFor(std::string_view finalName) {
    std::random_device device;
    std::uniform_int_distribution<std::size_t> pick(0, randomAlphabet.size() - 1);
    std::string name = "." + std::string(finalName) + std::string(temporaryMark);
    for (std::size_t n = 0; n < randomLength; ++n)
        name += randomAlphabet[pick(device)];
    return name;
}

std::filesystem::path lockFilePath(const std::filesystem::path& folder, const std::string& name) {
    return folder / pathFromUtf8("." + name + ".lock");
}

void writeFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                         const std::string& description) {
    AtomicFile output(file, description);
    output.write(bytes);
    output.commit();
}

} // namespace survey
