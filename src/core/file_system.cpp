// The platform-neutral part of the file-system module: the names of temporaries and lock files.
#include "file_system.h"
#include "core/utf8_path.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <random>

namespace survey {

namespace {

constexpr std::string_view temporaryMark = ".tmp-";
constexpr std::size_t randomLength = 6;
constexpr std::string_view randomAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// Keeps the published constant in step with the parts used here: 1 for the leading dot, 5 for the
// mark and 6 random characters make 12.
static_assert(1 + temporaryMark.size() + randomLength == temporaryNameExtra);

bool isRandomPart(std::string_view part) {
    return part.size() == randomLength && std::all_of(part.begin(), part.end(), [](char c) {
               return randomAlphabet.find(c) != std::string_view::npos;
           });
}

// What Windows cannot hold in a name, on any platform: these characters and every control character.
constexpr std::string_view windowsReservedCharacters = "<>:\"/\\|?*";

// Device names that Windows opens as devices whatever extension follows them. The digits include the
// superscripts one to three, which Windows reads as the same ports.
constexpr std::array<std::string_view, 4> deviceNames = {"CON", "PRN", "AUX", "NUL"};
constexpr std::array<std::string_view, 2> numberedDeviceNames = {"COM", "LPT"};
constexpr std::array<std::string_view, 12> deviceDigits = {"1", "2", "3", "4",      "5",      "6",
                                                           "7", "8", "9", "\u00B9", "\u00B2", "\u00B3"};

// Folds only a to z; other bytes, such as those of UTF-8 sequences, must match exactly.
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return (x >= 'a' && x <= 'z' ? x - 32 : x) == (y >= 'a' && y <= 'z' ? y - 32 : y);
           });
}

// Expects the result of deviceStem. The lengths are compared through digit.size() because a
// superscript digit takes two bytes in UTF-8, so "COM1" has four bytes and its superscript twin
// five. "COM10" matches nothing.
bool isDeviceName(std::string_view stem) {
    for (std::string_view device : deviceNames)
        if (equalsIgnoringAsciiCase(stem, device))
            return true;
    for (std::string_view device : numberedDeviceNames)
        for (std::string_view digit : deviceDigits)
            if (stem.size() == device.size() + digit.size() &&
                equalsIgnoringAsciiCase(stem.substr(0, device.size()), device) &&
                stem.substr(device.size()) == digit)
                return true;
    return false;
}

// The part of a name that Windows compares with the device names: up to the first dot, without the
// blanks before it.
std::string_view deviceStem(std::string_view name) {
    // Without a dot, find gives npos and substr keeps the whole name. "con .txt" becomes "con".
    std::string_view stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ')
        stem.remove_suffix(1);
    return stem;
}

std::string characterText(char c) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(static_cast<unsigned char>(c)));
        return "the control character " + std::string(code);
    }
    return "'" + std::string(1, c) + "'";
}

} // namespace

// The checks run in order and the first problem found is the one reported: "nul." is refused for
// its final dot, not as a device. Bytes of 0x80 and above pass, so UTF-8 letters are accepted, and
// an empty name yields no problem. The byte position in the text counts from 1.
std::optional<std::string> windowsNameProblem(std::string_view name, std::string_view kind) {
    const std::string what(kind);
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F ||
            windowsReservedCharacters.find(c) != std::string_view::npos)
            return "holds " + characterText(c) + " (byte " + std::to_string(i + 1) +
                   "), which Windows cannot hold in a " + what + " name";
    }
    if (!name.empty() && (name.back() == '.' || name.back() == ' '))
        return std::string("ends in a ") + (name.back() == '.' ? "dot" : "blank") +
               ", which Windows drops from a " + what + " name, so the " + what +
               " would not have the name typed";
    const std::string_view stem = deviceStem(name);
    if (isDeviceName(stem)) {
        const std::string device(stem);
        // Equal lengths mean that nothing follows the device name; otherwise the text also quotes
        // the full name, as for "CON.txt".
        if (stem.size() == name.size())
            return "names a device: Windows cannot hold a " + what + " named " + device;
        return "begins with the device name " + device + ": Windows cannot hold a " + what + " named " +
               std::string(name) + ", whatever follows the dot";
    }
    return std::nullopt;
}

// The size test asks for at least one character of final name between the leading dot and the
// mark, and also keeps the subtractions below from wrapping around.
bool isTemporaryName(std::string_view name, std::optional<std::string_view> finalName) {
    if (name.size() <= temporaryNameExtra || name.front() != '.')
        return false;
    // The mark is located from the end, so a final name that itself contains ".tmp-" is still
    // split correctly. ".a.csv.tmp-AbC123" has 17 bytes, which puts the mark at 6 and leaves
    // "a.csv" as the final name.
    const std::size_t markAt = name.size() - randomLength - temporaryMark.size();
    if (name.substr(markAt, temporaryMark.size()) != temporaryMark ||
        !isRandomPart(name.substr(name.size() - 6)))
        return false;
    return !finalName || name.substr(1, markAt - 1) == *finalName;
}

// Does not look whether the name is already taken: the caller has to create the file exclusively
// and ask for another name on a collision.
std::string temporaryNameFor(std::string_view finalName) {
    std::random_device device;
    // Both bounds are inclusive, hence the size less one.
    std::uniform_int_distribution<std::size_t> pick(0, randomAlphabet.size() - 1);
    std::string name = "." + std::string(finalName) + std::string(temporaryMark);
    for (std::size_t n = 0; n < randomLength; ++n)
        name += randomAlphabet[pick(device)];
    return name;
}

// The name is converted from UTF-8 explicitly, since a path built from a plain string may be read
// in another encoding on Windows.
std::filesystem::path lockFilePath(const std::filesystem::path& folder, const std::string& name) {
    return folder / pathFromUtf8("." + name + ".lock");
}

void writeFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                         const std::string& description) {
    // If write or commit throws, the destructor of `output` still runs, so no temporary is meant
    // to outlive this call.
    AtomicFile output(file, description);
    output.write(bytes);
    output.commit();
}

} // namespace survey
