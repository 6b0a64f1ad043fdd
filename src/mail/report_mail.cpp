#include "report_mail.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/bounded_file.h"
#include "core/curl_session.h"
#include "core/utf8_path.h"
#include "mail/mail_server_address.h"
#include "mail/mailbox.h"

namespace survey {

namespace {

constexpr const char* kSubject = "Survey Report Attached";
constexpr const char* kText = "Survet Report attached for your Reference";
constexpr const char* kWorkingFolderReport = "profile.pdf";

// A dead or silent server must not hold the window for minutes. The connect limit covers the whole
// opening: TCP, greeting, STARTTLS and login.
constexpr TransferLimits kTransferLimits{std::chrono::milliseconds(20'000),
                                         std::chrono::milliseconds(120'000)};
constexpr long kReplyTimeoutSeconds = 30;

// Far above any certificate bundle, system or company.
constexpr std::uintmax_t kCertificateFileLimit = 16u << 20;

// Tried in this order. curl uses one mechanism per connection and does not fall back after a refusal,
// so each one gets its own connection.
constexpr std::array<std::string_view, 3> kMechanisms{"CRAM-MD5", "PLAIN", "LOGIN"};

struct MimeCleanup {
    void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};
struct ListCleanup {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct UrlCleanup {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using Mime = std::unique_ptr<curl_mime, MimeCleanup>;
using List = std::unique_ptr<curl_slist, ListCleanup>;
using Url = std::unique_ptr<CURLU, UrlCleanup>;

struct MailValues {
    MailServerAddress server;
    std::string from;
    std::string to;
    std::string password;
    std::optional<std::string> caFile;
};

/// What the server said during one connection, as far as the delivery decisions need it.
struct ServerReplies {
    std::optional<std::vector<std::string>> mechanisms; // from the latest EHLO reply that listed AUTH
    bool loggedIn = false;
    bool heldBack = false; // the message was held back because no login had succeeded
};

void check(CURLcode code, const char* step) {
    if (code != CURLE_OK)
        throw MailError(std::string("cannot prepare the report mail (") + step +
                        "): " + curl_easy_strerror(code));
}

void checkUrl(CURLUcode code, const MailServerAddress& server) {
    if (code != CURLUE_OK)
        throw SettingsError("mail/server '" + server.host + "': " + curl_url_strerror(code));
}

template <typename Value> void setOption(CURL* easy, CURLoption option, Value value) {
    check(curl_easy_setopt(easy, option, value), "transfer option");
}

std::string required(const std::optional<std::string>& value, const char* missing) {
    if (!value)
        throw MailError(missing);
    return *value;
}

// The address goes into MAIL FROM / RCPT TO and a header as it is: anything beyond one mailbox would add
// ESMTP parameters, recipients or header lines.
void refuseUnlessMailbox(const std::string& address, const char* what) {
    const auto fault = mailboxFault(address);
    if (!fault)
        return;
    const bool printable =
        std::none_of(address.begin(), address.end(), [](unsigned char c) { return c < 32 || c == 127; });
    throw MailError(std::string("the ") + what + " address" + (printable ? " '" + address + "'" : "") +
                    " is not a single mailbox such as name@example.org: " + *fault + "; nothing was sent");
}

MailValues mailValues(const SurveyState& state, const Settings& settings) {
    MailValues values;
    values.server = parseMailServer(required(
        settings.mailServer, "the mail server is not configured: set mail/server in the settings file"));
    values.from =
        required(state.sender, "no sender address: fill in From Email id and run a scan, or set mail/sender");
    values.to = required(state.recipient,
                         "no recipient address: fill in To Email id and run a scan, or set mail/recipient");
    refuseUnlessMailbox(values.from, "sender");
    refuseUnlessMailbox(values.to, "recipient");
    values.password =
        required(state.passCode,
                 "no mail password: fill in Pass Code and run a scan, or set mail/password in secrets.ini");
    values.caFile = settings.mailCaFile;
    return values;
}

// Bounded, so that a huge or endless file (a FIFO, a device) cannot exhaust the memory or hang the action.
std::string readWhole(const std::filesystem::path& file, std::uintmax_t limit) {
    try {
        return readBoundedFile(file, limit).bytes;
    } catch (const FileReadError& error) {
        throw MailError(std::string(error.what()) + "; nothing was sent");
    }
}

// Every attachment passes here: a regular file (never a FIFO or a device), within the size limit.
std::string readAttachment(const std::filesystem::path& file, std::uintmax_t limit) {
    try {
        return readBoundedFile(file, limit).bytes;
    } catch (const FileReadError& error) {
        if (error.fault() == FileFault::TooLarge)
            throw MailError(utf8FromPath(file) + ": larger than the attachment limit of " +
                            std::to_string(limit >> 20) + " MiB (mail/max_attachment_mb); nothing was sent");
        throw MailError(std::string(error.what()) + "; nothing was sent");
    }
}

List makeList(std::initializer_list<std::string> lines) {
    List list;
    for (const std::string& line : lines) {
        curl_slist* grown = curl_slist_append(list.get(), line.c_str());
        if (!grown)
            throw MailError("cannot prepare the report mail: out of memory");
        static_cast<void>(list.release());
        list.reset(grown);
    }
    return list;
}

void setPartHeaders(curl_mimepart* part, List headers) {
    check(curl_mime_headers(part, headers.get(), 1), "part headers");
    static_cast<void>(headers.release());
}

curl_mimepart* addPart(curl_mime* mime) {
    curl_mimepart* part = curl_mime_addpart(mime);
    if (!part)
        throw MailError("cannot prepare the report mail: out of memory");
    return part;
}

// curl writes its own Content-Type first; the headers given here follow in their order, and a
// Content-Transfer-Encoding given here replaces the one curl would add.
void addTextPart(curl_mime* mime) {
    curl_mimepart* part = addPart(mime);
    check(curl_mime_data(part, kText, CURL_ZERO_TERMINATED), "text part");
    check(curl_mime_type(part, "text/plain; charset=\"us-ascii\""), "text part");
    check(curl_mime_encoder(part, "7bit"), "text part");
    setPartHeaders(part, makeList({"MIME-Version: 1.0", "Content-Transfer-Encoding: 7bit"}));
}

void addAttachmentPart(curl_mime* mime, const std::string& bytes, const std::string& fileName) {
    curl_mimepart* part = addPart(mime);
    // An empty file still needs a data pointer, or curl treats the part as having no content at all.
    check(curl_mime_data(part, bytes.empty() ? "" : bytes.data(), bytes.size()), "attachment");
    check(curl_mime_type(part, "application/octet-stream"), "attachment");
    check(curl_mime_encoder(part, "base64"), "attachment");
    setPartHeaders(part, makeList({"MIME-Version: 1.0", "Content-Transfer-Encoding: base64",
                                   "Content-Disposition: attachment; filename= " + fileName}));
}

std::string upper(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return result;
}

std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> result;
    std::size_t start = 0;
    while ((start = text.find_first_not_of(" \t\r\n", start)) != std::string_view::npos) {
        const std::size_t end = std::min(text.find_first_of(" \t\r\n", start), text.size());
        result.push_back(upper(text.substr(start, end - start)));
        start = end;
    }
    return result;
}

// Sees every reply line of the server (curl hands them to the header callback).
void noteReply(ServerReplies& replies, std::string_view line) {
    if (line.starts_with("220")) {
        // The greeting, or the go-ahead for TLS: what was advertised before it no longer counts.
        replies.mechanisms.reset();
    } else if (line.starts_with("235")) {
        replies.loggedIn = true;
    } else if (line.size() > 9 && line.starts_with("250") && upper(line.substr(4, 4)) == "AUTH" &&
               (line[8] == ' ' || line[8] == '=')) {
        replies.mechanisms = words(line.substr(9));
    }
}

std::size_t onReplyLine(char* data, std::size_t size, std::size_t count, void* user) {
    noteReply(*static_cast<ServerReplies*>(user), std::string_view(data, size * count));
    return size * count;
}

// Runs after the connection phase (greeting, STARTTLS, login) and before MAIL FROM. curl skips the login
// when the server advertises no AUTH; the message must not go out unauthenticated then.
int beforeMailFrom(void* user, char*, char*, int, int) {
    auto& replies = *static_cast<ServerReplies*>(user);
    if (replies.loggedIn)
        return CURL_PREREQFUNC_OK;
    replies.heldBack = true;
    return CURL_PREREQFUNC_ABORT;
}

bool contains(const std::vector<std::string>& list, std::string_view item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

std::string joined(const std::vector<std::string>& list) {
    std::string text;
    for (const std::string& item : list)
        text += (text.empty() ? "" : ", ") + item;
    return text.empty() ? "none" : text;
}

std::string systemRoots(CURL* easy) {
    char* bundle = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_CAINFO, &bundle) != CURLE_OK || !bundle)
        return {};
    std::error_code ec;
    if (!std::filesystem::is_regular_file(bundle, ec))
        return {};
    return readWhole(bundle, kCertificateFileLimit);
}

/// One report mail: the message and the transfer settings, built without touching the network.
class ReportDelivery {
public:
    ReportDelivery(MailValues values, const std::string& attachment, const std::string& fileName)
        : values_(std::move(values)) {
        easy_ = makeCurlEasy();
        mime_.reset(easy_ ? curl_mime_init(easy_.get()) : nullptr);
        if (!easy_ || !mime_)
            throw MailError("cannot prepare the report mail: curl could not be initialised");
        buildMessage(attachment, fileName);
        configureTransport();
    }

    /// Connects, logs in and sends; at most one connection gets as far as sending.
    void deliver() {
        std::vector<std::string> refused;
        std::optional<std::vector<std::string>> offered;
        for (const std::string_view mechanism : kMechanisms) {
            if (offered && !contains(*offered, mechanism))
                continue;
            ServerReplies replies;
            const CURLcode code = attempt(mechanism, replies);
            if (code == CURLE_OK)
                return;
            if (replies.mechanisms)
                offered = replies.mechanisms;
            if (code != CURLE_LOGIN_DENIED)
                throw MailError(describe(code, replies));
            if (offered && contains(*offered, mechanism))
                refused.emplace_back(mechanism);
        }
        throw MailError(loginFailure(refused, offered));
    }

private:
    void buildMessage(const std::string& attachment, const std::string& fileName) {
        topHeaders_ = makeList({"MIME-Version: 1.0", "From: " + values_.from, "To: " + values_.to,
                                std::string("Subject: ") + kSubject});
        addTextPart(mime_.get());
        addAttachmentPart(mime_.get(), attachment, fileName);
    }

    void configureTransport() {
        CURL* easy = easy_.get();
        setServer();
        setOption(easy, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        setTrustedRoots();
        setOption(easy, CURLOPT_USERNAME, values_.from.c_str());
        setOption(easy, CURLOPT_PASSWORD, values_.password.c_str());
        setOption(easy, CURLOPT_MAIL_FROM, values_.from.c_str());
        recipients_ = makeList({values_.to});
        setOption(easy, CURLOPT_MAIL_RCPT, recipients_.get());
        setOption(easy, CURLOPT_HTTPHEADER, topHeaders_.get());
        setOption(easy, CURLOPT_MIMEPOST, mime_.get());
        check(setCommonOptions(easy, kTransferLimits, error_.data()), "transfer option");
        setOption(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, kReplyTimeoutSeconds);
        setOption(easy, CURLOPT_FORBID_REUSE, 1L);
        setOption(easy, CURLOPT_VERBOSE, 0L);
        setOption(easy, CURLOPT_HEADERFUNCTION, onReplyLine);
        setOption(easy, CURLOPT_PREREQFUNCTION, beforeMailFrom);
    }

    void setServer() {
        url_.reset(curl_url());
        if (!url_)
            throw MailError("cannot prepare the report mail: out of memory");
        checkUrl(curl_url_set(url_.get(), CURLUPART_SCHEME, "smtp", 0), values_.server);
        checkUrl(curl_url_set(url_.get(), CURLUPART_HOST, values_.server.host.c_str(), 0), values_.server);
        const std::string port = std::to_string(values_.server.port);
        checkUrl(curl_url_set(url_.get(), CURLUPART_PORT, port.c_str(), 0), values_.server);
        setOption(easy_.get(), CURLOPT_CURLU, url_.get());
    }

    // An extra CA file adds to the system's roots instead of replacing them.
    void setTrustedRoots() {
        if (!values_.caFile)
            return;
        std::string extra;
        try {
            extra = readBoundedFile(*values_.caFile, kCertificateFileLimit).bytes;
        } catch (const FileReadError& error) {
            throw SettingsError(std::string("mail/ca_file: ") + error.what());
        }
        const std::string roots = systemRoots(easy_.get()) + "\n" + extra;
        curl_blob blob{const_cast<char*>(roots.data()), roots.size(), CURL_BLOB_COPY};
        setOption(easy_.get(), CURLOPT_CAINFO_BLOB, &blob);
    }

    CURLcode attempt(std::string_view mechanism, ServerReplies& replies) {
        const std::string options = "AUTH=" + std::string(mechanism);
        setOption(easy_.get(), CURLOPT_LOGIN_OPTIONS, options.c_str());
        setOption(easy_.get(), CURLOPT_HEADERDATA, &replies);
        setOption(easy_.get(), CURLOPT_PREREQDATA, &replies);
        error_.fill('\0');
        const CURLcode code = curl_easy_perform(easy_.get());
        detail_ = error_.data();
        return code;
    }

    std::string where() const {
        return "the mail server " + values_.server.host + ":" + std::to_string(values_.server.port);
    }

    std::string describe(CURLcode code, const ServerReplies& replies) const {
        const std::string detail = detail_.empty() ? "" : " (" + detail_ + ")";
        if (replies.heldBack)
            return where() + " offers no login (AUTH) after STARTTLS; nothing was sent";
        if (code == CURLE_USE_SSL_FAILED)
            return where() + " offers no STARTTLS or refused it; no credentials were sent";
        if (code == CURLE_PEER_FAILED_VERIFICATION)
            return "the certificate of " + where() + " could not be verified" + detail +
                   "; no credentials were sent";
        return "sending the report mail through " + where() + " failed: " + curl_easy_strerror(code) + detail;
    }

    std::string loginFailure(const std::vector<std::string>& refused,
                             const std::optional<std::vector<std::string>>& offered) const {
        if (refused.empty())
            return where() + " offers none of the login mechanisms CRAM-MD5, PLAIN, LOGIN (it offers: " +
                   joined(offered.value_or(std::vector<std::string>{})) + "); nothing was sent";
        return where() + " refused the login of " + values_.from + " (tried: " + joined(refused) +
               "); nothing was sent";
    }

    MailValues values_;
    std::array<char, CURL_ERROR_SIZE> error_{};
    CurlEasy easy_;
    Mime mime_;
    Url url_;
    List topHeaders_;
    List recipients_;
    std::string detail_;
};

void initialiseCurl() {
    check(startCurl(), "library start-up");
}

} // namespace

std::filesystem::path reportToMail(const SurveyState& state) {
    if (state.customer && state.customerFolder) {
        const std::filesystem::path report =
            pathFromUtf8(*state.customerFolder) / pathFromUtf8(*state.customer + ".pdf");
        std::error_code ec;
        if (std::filesystem::exists(std::filesystem::symlink_status(report, ec)))
            return report;
    }
    return kWorkingFolderReport;
}

void emailReport(const SurveyState& state, const Settings& settings, const std::filesystem::path& report) {
    MailValues values = mailValues(state, settings);
    const std::string attachment = readAttachment(report, settings.mailAttachmentLimit);
    initialiseCurl();
    ReportDelivery delivery(std::move(values), attachment, utf8FromPath(report.filename()));
    delivery.deliver();
}

} // namespace survey
