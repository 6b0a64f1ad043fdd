/*
 * Stores unsent report mails as numbered files in one folder. The folder listing is the only
 * record of what waits: the numbers in the names give the order, and the highest one gives the
 * next number. Writing and reading share the envelope prefixes, so changing one makes reports
 * already waiting unreadable. The lock from take() matters because two processes that list the
 * folder at the same moment would choose the same number.
 */
#include "outbox.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>
#include <system_error>

#include "core/errors.h"
#include "core/mailbox.h"
#include "core/user_folders.h"
#include "core/utf8_path.h"

namespace survey {

namespace {

constexpr std::string_view kPrefix = "report-";
constexpr std::string_view kSuffix = ".mail";
constexpr std::string_view kSenderLine = "MAIL FROM:<";
constexpr std::string_view kRecipientLine = "RCPT TO:<";
constexpr std::string_view kDataLine = "DATA\r\n";

// The number in a waiting report's name, or nothing for any other name.
std::optional<unsigned long> sequenceOf(std::string_view name) {
    if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix))
        return std::nullopt;
    // The subtraction cannot wrap: prefix and suffix share no character, so a name that passed
    // both tests holds them side by side.
    const std::string_view digits =
        name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
    unsigned long number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // from_chars stops quietly at the first non-digit, so "report-12a.mail" is caught only by
    // comparing `end`; a number too large for the type comes back as an error.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return number;
}

std::string fileName(unsigned long sequence) {
    std::string digits = std::to_string(sequence);
    // Pads to six digits: 42 becomes "000042", while 1234567 stays as it is. Beyond six digits
    // names no longer sort by age, so waitingFiles() sorts by number.
    digits.insert(0, digits.size() < 6 ? 6 - digits.size() : 0, '0');
    return std::string(kPrefix) + digits + std::string(kSuffix);
}

std::string readWhole(const std::filesystem::path& file) {
    InputFile input(file);
    std::string bytes;
    bytes.resize(static_cast<std::size_t>(input.info().size));
    std::size_t filled = 0;
    // A read may return fewer bytes than asked for, hence the loop. If the file ends before the
    // size taken at opening, the final resize cuts off the unfilled rest.
    while (filled < bytes.size()) {
        const std::size_t n = input.read(bytes.data() + filled, bytes.size() - filled);
        if (n == 0)
            break;
        filled += n;
    }
    bytes.resize(filled);
    return bytes;
}

// One envelope line "<prefix>address>\r\n" at `at`; moves `at` past it.
std::optional<std::string> envelopeAddress(std::string_view text, std::string_view prefix, std::size_t& at) {
    if (text.substr(at, prefix.size()) != prefix)
        return std::nullopt;
    const std::size_t end = text.find(">\r\n", at + prefix.size());
    if (end == std::string_view::npos)
        return std::nullopt;
    std::string address(text.substr(at + prefix.size(), end - at - prefix.size()));
    if (mailboxFault(address))
        return std::nullopt;
    at = end + 3;
    return address;
}

} // namespace

std::filesystem::path Outbox::userOutbox() {
    return userStateRoot() / "survey-form" / "outbox";
}

std::vector<std::filesystem::path> Outbox::waitingFiles() const {
    std::vector<std::pair<unsigned long, std::string>> found;
    std::error_code ec;
    // symlink_status does not follow links, so a link in place of the folder counts as no outbox,
    // just like a missing folder.
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(folder_, ec)))
        return {};
    for (const std::string& name : listFolder(folder_).files)
        if (const auto sequence = sequenceOf(name))
            found.emplace_back(*sequence, name);
    // Pairs compare by number first; the name only decides between equal numbers, such as
    // "report-1.mail" and "report-000001.mail".
    std::sort(found.begin(), found.end());
    std::vector<std::filesystem::path> files;
    for (const auto& entry : found)
        files.push_back(folder_ / entry.second);
    return files;
}

std::size_t Outbox::waiting() const {
    return waitingFiles().size();
}

void Outbox::makePrivateFolder() const {
    std::error_code ec;
    std::filesystem::create_directories(folder_.parent_path(), ec);
    if (ec)
        throw EnvironmentError("cannot create the folder of the outbox " +
                               utf8FromPath(folder_.parent_path()) + ": " + ec.message());
    ensureOwnFolder(folder_, "the outbox " + utf8FromPath(folder_));
    // Runs on every call, so a folder that already existed with wider permissions is narrowed to
    // its owner too.
    std::filesystem::permissions(folder_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, ec);
    if (ec)
        throw EnvironmentError("cannot make the outbox " + utf8FromPath(folder_) +
                               " private: " + ec.message());
}

std::size_t Outbox::keep(const ReportMail& mail) {
    makePrivateFolder();
    const std::vector<std::filesystem::path> files = waitingFiles();
    // One above the highest number, not the count plus one: with 3 and 7 waiting the new file gets
    // 8 and the function returns 3. The dereference relies on waitingFiles() listing only names
    // that sequenceOf() accepts. An empty outbox starts again at 1.
    const unsigned long next = files.empty() ? 1 : *sequenceOf(utf8FromPath(files.back().filename())) + 1;
    const std::filesystem::path file = folder_ / fileName(next);
    const std::string text = std::string(kSenderLine) + mail.sender + ">\r\n" + std::string(kRecipientLine) +
                             mail.recipient + ">\r\n" + std::string(kDataLine) + mail.message;
    writeFileAtomically(file, text, "the waiting report " + utf8FromPath(file));
    std::error_code ec;
    std::filesystem::permissions(file,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace, ec);
    return files.size() + 1;
}

ReportMail Outbox::read(const std::filesystem::path& file) const {
    const std::string text = readWhole(file);
    std::size_t at = 0;
    ReportMail mail;
    const auto sender = envelopeAddress(text, kSenderLine, at);
    // The recipient is parsed only once the sender has moved `at` past its line. A bad sender
    // leaves the recipient empty, so one test below covers both.
    const auto recipient = sender ? envelopeAddress(text, kRecipientLine, at) : std::nullopt;
    if (!recipient || std::string_view(text).substr(at, kDataLine.size()) != kDataLine)
        throw EnvironmentError("the waiting report " + utf8FromPath(file) +
                               " is not a report mail of this program; move it out of the outbox");
    mail.sender = *sender;
    mail.recipient = *recipient;
    mail.message = text.substr(at + kDataLine.size());
    return mail;
}

void Outbox::remove(const std::filesystem::path& file) {
    std::error_code ec;
    // A file that is already gone is not an error here: remove() then returns false and leaves
    // `ec` clear.
    std::filesystem::remove(file, ec);
    if (ec)
        throw EnvironmentError("cannot remove the sent report " + utf8FromPath(file) +
                               " from the outbox: " + ec.message());
}

std::optional<ExclusiveLock> Outbox::take() {
    makePrivateFolder();
    return ExclusiveLock::tryTake(lockFilePath(folder_, "outbox"));
}

} // namespace survey
