/*
 * Stores report mails as numbered files in a folder restricted to its owner, until they are
 * removed or set aside. Each file is written as a short SMTP envelope followed by the message,
 * numbered after the highest number waiting, and the files are listed in number order. Opening one
 * checks its envelope; reading it then hands out only the message, piece by piece. The writer and
 * the parser share the envelope constants, so the file layout has to change in both together.
 */
#include "outbox.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>
#include <system_error>

#include "core/errors.h"
#include "core/mailbox.h"
#include "core/settings.h"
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
    // The prefix has no '.', which starts the suffix, so the two cannot overlap and this length
    // cannot wrap below zero.
    const std::string_view digits =
        name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
    unsigned long number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // A number too large for the type comes back as an error, and the end check rejects trailing
    // characters, as in "report-000003-2.mail".
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return number;
}

// Pads to six digits, so 12 gives "report-000012.mail"; a longer number keeps all its digits.
std::string fileName(unsigned long sequence) {
    std::string digits = std::to_string(sequence);
    digits.insert(0, digits.size() < 6 ? 6 - digits.size() : 0, '0');
    return std::string(kPrefix) + digits + std::string(kSuffix);
}

// The envelope is two address lines and "DATA"; a mailbox is at most a few hundred bytes.
constexpr std::size_t kEnvelopeLimit = 4096;

// The headers, the text part and the boundaries of a report message, with a long file name, take a few
// kilobytes; this is far above them.
constexpr std::uintmax_t kHeaderRoom = 64 * 1024;

// Reads up to `size` bytes, fewer only at the end of the file.
std::size_t readUpTo(InputFile& input, char* buffer, std::size_t size) {
    std::size_t filled = 0;
    while (filled < size) {
        const std::size_t n = input.read(buffer + filled, size - filled);
        if (n == 0)
            break;
        filled += n;
    }
    return filled;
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
    // Steps over the three bytes of ">\r\n". A failed parse returns earlier and leaves `at` where
    // it was.
    at = end + 3;
    return address;
}

[[noreturn]] void refuseAsForeign(const std::filesystem::path& file) {
    throw EnvironmentError("the waiting report " + utf8FromPath(file) +
                           " is not a report mail of this program; move it out of the outbox");
}

// Makes `folder` a real folder of the user's, readable by the user only.
void makePrivate(const std::filesystem::path& folder, const std::string& description) {
    ensureOwnFolder(folder, description);
    std::error_code ec;
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, ec);
    if (ec)
        throw EnvironmentError("cannot make " + description + " private: " + ec.message());
}

} // namespace

std::uintmax_t largestWaitingReport() {
    // Rounds up to whole lines: 100 bytes need (100 + 56) / 57 = 2. Each line then counts as 78
    // bytes, its 76 characters and CR LF.
    const std::uintmax_t base64Lines = (largestAttachmentLimit + 56) / 57; // 57 bytes to a line of 76
    return kEnvelopeLimit + kHeaderRoom + base64Lines * 78;
}

WaitingReport::WaitingReport(std::filesystem::path file)
    : file_(std::move(file)), input_(std::make_unique<InputFile>(file_)) {
    const std::uintmax_t fileSize = input_->info().size;
    if (fileSize > largestWaitingReport())
        throw EnvironmentError(
            "the waiting report " + utf8FromPath(file_) + " is " + std::to_string(fileSize) +
            " bytes, more than the largest report mail this program keeps (" +
            std::to_string(largestWaitingReport()) + " bytes); it was not read: move it out of the outbox");
    std::string head(kEnvelopeLimit, '\0');
    // Cut to the bytes really read, so that a short file is not parsed together with the zero
    // padding.
    head.resize(readUpTo(*input_, head.data(), head.size()));
    std::size_t at = 0;
    const auto sender = envelopeAddress(head, kSenderLine, at);
    const auto recipient = sender ? envelopeAddress(head, kRecipientLine, at) : std::nullopt;
    if (!recipient || std::string_view(head).substr(at, kDataLine.size()) != kDataLine)
        refuseAsForeign(file_);
    sender_ = *sender;
    recipient_ = *recipient;
    messageStart_ = at + kDataLine.size();
    messageSize_ = fileSize - messageStart_;
    input_.reset(); // opened again for each connection, so that many waiting reports hold no files open
}

void WaitingReport::restart() {
    // Opened afresh, so that every connection reads the message from its first byte.
    input_ = std::make_unique<InputFile>(file_);
    // Large enough for any envelope, because the constructor found the whole of it within the
    // first kEnvelopeLimit bytes. Reading past it leaves the file at the message.
    char skipped[kEnvelopeLimit];
    if (input_->info().size != messageStart_ + messageSize_ ||
        readUpTo(*input_, skipped, static_cast<std::size_t>(messageStart_)) != messageStart_)
        throw EnvironmentError("the waiting report " + utf8FromPath(file_) + " changed while it was sent");
    messageRead_ = 0;
}

std::size_t WaitingReport::read(char* buffer, std::size_t size) {
    // The constructor closed the file, so the first read opens it again.
    if (!input_)
        restart();
    // Capped at what is left of the message, so at its end this is 0 and read returns 0. Coming up
    // short of the cap means that the file has shrunk since it was opened.
    const auto left = static_cast<std::size_t>(std::min<std::uintmax_t>(size, messageSize_ - messageRead_));
    const std::size_t n = readUpTo(*input_, buffer, left);
    if (n < left)
        throw EnvironmentError("the waiting report " + utf8FromPath(file_) +
                               " ended early while it was sent");
    messageRead_ += n;
    return n;
}

std::filesystem::path Outbox::userOutbox() {
    return userStateRoot() / "survey-form" / "outbox";
}

std::vector<std::filesystem::path> Outbox::waitingFiles() const {
    std::vector<std::pair<unsigned long, std::string>> found;
    std::error_code ec;
    // symlink_status does not follow links: a link in the folder's place, like a missing folder,
    // counts as nothing waiting.
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(folder_, ec)))
        return {};
    for (const std::string& name : listFolder(folder_).files)
        if (const auto sequence = sequenceOf(name))
            found.emplace_back(*sequence, name);
    // Sorted by number, not by text, which would put 1000000 before 999999. Equal numbers, as in
    // "report-7.mail" and "report-000007.mail", fall back to the name.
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
    makePrivate(folder_, "the outbox " + utf8FromPath(folder_));
}

std::filesystem::path Outbox::refusedFolder() const {
    return folder_.parent_path() / "refused";
}

std::filesystem::path Outbox::setAside(const std::filesystem::path& file) {
    const std::filesystem::path folder = refusedFolder();
    makePrivate(folder, "the folder of refused reports " + utf8FromPath(folder));
    const std::string name = utf8FromPath(file.filename());
    const std::string stem = name.substr(0, name.size() - kSuffix.size());
    std::filesystem::path target = folder / file.filename();
    std::error_code ec;
    // Looks for a free name, since a rename may replace an existing file and numbers come round
    // again once the outbox is empty. If "report-000003.mail" is taken, "report-000003-2.mail" is
    // tried next, then "-3".
    for (int copy = 2; std::filesystem::exists(std::filesystem::symlink_status(target, ec)); ++copy)
        target = folder / pathFromUtf8(stem + "-" + std::to_string(copy) + std::string(kSuffix));
    std::filesystem::rename(file, target, ec);
    if (ec)
        throw EnvironmentError("cannot move the refused report " + utf8FromPath(file) + " to " +
                               utf8FromPath(folder) + ": " + ec.message());
    return target;
}

std::size_t Outbox::keep(const ReportMail& mail) {
    makePrivateFolder();
    const std::vector<std::filesystem::path> files = waitingFiles();
    // With 3 and 7 waiting the next number is 8; an empty outbox starts at 1. The dereference
    // holds because waitingFiles lists only names that sequenceOf accepts.
    const unsigned long next = files.empty() ? 1 : *sequenceOf(utf8FromPath(files.back().filename())) + 1;
    const std::filesystem::path file = folder_ / fileName(next);
    const std::string text = std::string(kSenderLine) + mail.sender + ">\r\n" + std::string(kRecipientLine) +
                             mail.recipient + ">\r\n" + std::string(kDataLine) + mail.message;
    writeFileAtomically(file, text, "the waiting report " + utf8FromPath(file));
    std::error_code ec;
    // An error here is not reported: the report is already written, and makePrivateFolder has
    // restricted the folder around it.
    std::filesystem::permissions(file,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace, ec);
    // The list was taken before the write, so the new report is added to the count.
    return files.size() + 1;
}

WaitingReport Outbox::open(const std::filesystem::path& file) const {
    return WaitingReport(file);
}

void Outbox::remove(const std::filesystem::path& file) {
    // A file that is already gone sets no error, so removing it twice does not throw.
    std::error_code ec;
    std::filesystem::remove(file, ec);
    if (ec)
        throw EnvironmentError("cannot remove the sent report " + utf8FromPath(file) +
                               " from the outbox: " + ec.message());
}

// keep, setAside and remove do not take this lock themselves.
std::optional<ExclusiveLock> Outbox::take() {
    makePrivateFolder();
    return ExclusiveLock::tryTake(lockFilePath(folder_, "outbox"));
}

} // namespace survey
