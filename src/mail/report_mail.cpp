/*
 * Mails a report PDF over SMTP with libcurl in two stages: prepareReportMail checks the addresses
 * and builds the whole message in memory, then deliverMessage connects and sends, returning once
 * curl reports success and throwing otherwise. ReportDelivery sets up one curl handle and keeps
 * its settings for each connection it makes. During a transfer curl calls back into onDialogue,
 * readMessage and beforeMailFrom, which share the Connection of that attempt. The SMTP transcript
 * gathered there decides whether another login mechanism is tried and how a failure is worded and
 * classed.
 */
#include "report_mail.h"

#include <algorithm>
#include <array>
#include <chrono>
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
#include "core/mail_server_address.h"
#include "core/mailbox.h"
#include "core/utf8_path.h"
#include "mail/greeting_name.h"
#include "mail/pdf_attachment.h"
#include "mail/smtp_transcript.h"
#include "survey/customer_files.h"

namespace survey {

namespace {

// A dead or silent server must not hold the window for minutes. The connect limit covers the whole
// opening: TCP, greeting, STARTTLS and login.
constexpr TransferLimits kTransferLimits{std::chrono::milliseconds(20'000),
                                         std::chrono::milliseconds(120'000)};
// Longest wait for a single reply. It is shorter than the 120 s for the whole send, so a server
// that falls silent midway can be given up well before that.
constexpr long kReplyTimeoutSeconds = 30;

// Far above any certificate bundle, system or company.
constexpr std::uintmax_t kCertificateFileLimit = 16u << 20;

// Frees the whole chain from the node it is given, so a List must hold the head and not a later
// node.
struct ListCleanup {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
// curl does not take over a URL handle passed with CURLOPT_CURLU, so its owner has to free it.
struct UrlCleanup {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using List = std::unique_ptr<curl_slist, ListCleanup>;
using Url = std::unique_ptr<CURLU, UrlCleanup>;

/// Where and as whom a mail goes out.
struct DeliveryValues {
    MailServerAddress server;
    // The sender address when the settings name no mail user.
    std::string user;
    std::string password;
    // When unset, setTrustedRoots leaves curl's trust settings alone.
    std::optional<std::string> caFile;
};

// In the order they are tried. Only a server's answer that a mechanism is not available moves on to the
// next one; a refusal of the credentials ends the send.
constexpr std::array<std::string_view, 3> kMechanisms{"PLAIN", "LOGIN", "CRAM-MD5"};

// `step` appears in brackets in the user's message, as in "cannot prepare the report mail
// (transfer option): ...".
void check(CURLcode code, const char* step) {
    if (code != CURLE_OK)
        throw MailError(std::string("cannot prepare the report mail (") + step +
                        "): " + curl_easy_strerror(code));
}

// A URL part that curl rejects comes from the mail/server setting, hence SettingsError here where
// check throws MailError.
void checkUrl(CURLUcode code, const MailServerAddress& server) {
    if (code != CURLUE_OK)
        throw SettingsError("mail/server '" + server.host + "': " + curl_url_strerror(code));
}

// The value goes into a C variadic call that converts nothing, so callers must pass exactly the
// type the option expects: 1L and not 1 for a long, curl_off_t for the _LARGE options.
template <typename Value> void setOption(CURL* easy, CURLoption option, Value value) {
    check(curl_easy_setopt(easy, option, value), "transfer option");
}

// `missing` is the complete text for the user. Only an absent value throws; an empty string counts
// as present.
std::string required(const std::optional<std::string>& value, const std::string& missing) {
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
    // An address with control characters is left out of the error text, where a line break would
    // split the message. The unsigned char keeps UTF-8 bytes of 128 and above from turning
    // negative and passing for control characters.
    const bool printable =
        std::none_of(address.begin(), address.end(), [](unsigned char c) { return c < 32 || c == 127; });
    throw MailError(std::string("the ") + what + " address" + (printable ? " '" + address + "'" : "") +
                    " is not a single mailbox such as name@example.org: " + *fault + "; nothing was sent");
}

// Gathers everything the login needs and throws on the first value that is missing, server before
// password. It opens no connection, so checkDeliverySettings can use it as a dry run.
DeliveryValues deliveryValues(const std::string& sender, const Settings& settings,
                              const std::optional<std::string>& password) {
    DeliveryValues values;
    values.server = parseMailServer(
        required(settings.mailServer,
                 "the mail server is not configured: set mail/server in " + settingsFileText(settings)));
    values.user = settings.mailUser.value_or(sender);
    values.password =
        required(password, "no mail password: fill in Pass Code and run a scan, or set mail/password in " +
                               utf8FromPath(secretsFilePath(settings)));
    values.caFile = settings.mailCaFile;
    return values;
}

// Bounded, so that a huge or endless file (a FIFO, a device) cannot exhaust the memory or hang the action.
std::string readWhole(const std::filesystem::path& file, std::uintmax_t limit) {
    // Read errors become MailError here. The added "nothing was sent" holds because this runs
    // while the transfer is still being set up.
    try {
        return readBoundedFile(file, limit).bytes;
    } catch (const FileReadError& error) {
        throw MailError(std::string(error.what()) + "; nothing was sent");
    }
}

// Every attachment passes here: a real PDF file (no link, FIFO or device), within the size limit.
std::string readAttachment(const std::filesystem::path& file, std::uintmax_t limit) {
    return readPdfAttachment(file, limit);
}

// curl_slist_append copies each string, so the temporaries in `lines` may die after the call.
List makeList(std::initializer_list<std::string> lines) {
    List list;
    for (const std::string& line : lines) {
        // Returns the head of the grown list, or null on failure with the old list untouched;
        // `list` still owns that one and frees it when the exception leaves.
        curl_slist* grown = curl_slist_append(list.get(), line.c_str());
        if (!grown)
            throw MailError("cannot prepare the report mail: out of memory");
        // Give up the old head before taking the new one: from the second line on both are the
        // same pointer, and a reset that still owned it would free the list just grown.
        static_cast<void>(list.release());
        list.reset(grown);
    }
    return list;
}

// The comparison is exact, case included.
bool contains(const std::vector<std::string>& list, std::string_view item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

std::string joined(const std::vector<std::string>& list) {
    std::string text;
    for (const std::string& item : list)
        text += (text.empty() ? "" : ", ") + item;
    return text.empty() ? "none" : text;
}

// The text of the CA bundle that curl uses by default, or an empty string when curl names none or
// the path is not a regular file. The path belongs to curl and must not be freed.
std::string systemRoots(CURL* easy) {
    char* bundle = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_CAINFO, &bundle) != CURLE_OK || !bundle)
        return {};
    std::error_code ec;
    if (!std::filesystem::is_regular_file(bundle, ec))
        return {};
    return readWhole(bundle, kCertificateFileLimit);
}

/// A message text held in memory.
class TextInMemory final : public MessageText {
public:
    // Only a view is kept, so the text must outlive this object; deliverReportMail keeps the mail
    // alive for the whole send.
    explicit TextInMemory(std::string_view text) : text_(text) {}
    std::uintmax_t size() const override { return text_.size(); }
    void restart() override { at_ = 0; }
    std::size_t read(char* buffer, std::size_t size) override {
        // Hands out what is left, at most `size` bytes. With 10 bytes of text and at_ at 8, a
        // request for 4 yields 2 and the next one 0, which curl takes as the end of the message.
        const std::size_t n = std::min(size, text_.size() - at_);
        std::copy_n(text_.data() + at_, n, buffer);
        at_ += n;
        return n;
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

/// What one connection needs from the callbacks: the transcript, and whether the message was held back.
struct Connection {
    SmtpTranscript transcript;
    bool heldBack = false; // no login had succeeded when the message was due
    // Borrowed; attempt sets it before the transfer starts, and readMessage relies on that.
    MessageText* upload = nullptr;
    std::optional<std::string> readFailure; // why the message text could not be read
};

// Each line of the dialogue passes here; nothing of it is printed.
int onDialogue(CURL*, curl_infotype type, char* data, std::size_t size, void* user) {
    auto& connection = *static_cast<Connection*>(user);
    const std::string_view text(data, size);
    // curl also reports its own remarks, the message body and raw TLS data through this callback;
    // only commands and replies matter for the transcript.
    if (type != CURLINFO_HEADER_IN && type != CURLINFO_HEADER_OUT)
        return 0;
    std::size_t start = 0;
    while (start < text.size()) {
        // One call may carry several lines, so "250-SIZE\r\n250 HELP\r\n" is passed on as two,
        // each still ending in '\r'. A last line without '\n' runs to the end of the text.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        if (type == CURLINFO_HEADER_IN)
            connection.transcript.replyReceived(line);
        else
            connection.transcript.commandSent(line);
        start = end + 1;
    }
    return 0;
}

std::size_t readMessage(char* buffer, std::size_t size, std::size_t count, void* user) {
    auto& connection = *static_cast<Connection*>(user);
    // An exception must not travel through curl's C code. Its text is kept for failure(), since
    // curl itself would only report an aborted callback.
    try {
        return connection.upload->read(buffer, size * count);
    } catch (const std::exception& failure) {
        connection.readFailure = failure.what();
        return CURL_READFUNC_ABORT;
    }
}

// Runs after the connection phase (greeting, STARTTLS, login) and before MAIL FROM. curl skips the login
// when the server advertises no AUTH; the message must not go out unauthenticated then.
int beforeMailFrom(void* user, char*, char*, int, int) {
    auto& connection = *static_cast<Connection*>(user);
    if (connection.transcript.loggedIn())
        return CURL_PREREQFUNC_OK;
    // Tells failure() that this program stopped the transfer, so the error can name the missing
    // login instead of curl's general abort code.
    connection.heldBack = true;
    return CURL_PREREQFUNC_ABORT;
}

// RFC 4954: 504 the mechanism is unknown, 534 too weak, 538 only over encryption; the credentials were
// not judged.
bool mechanismUnavailable(int code) {
    return code == 504 || code == 534 || code == 538;
}

// Sorts curl's errors into those worth another try later and the rest. It counts only when the
// server's last reply was not itself a refusal, because failure() looks at that first.
bool networkMayRecover(CURLcode code) {
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
        return true;
    default:
        return false;
    }
}

/// One report mail: the message and the transfer settings, set up without touching the network.
class ReportDelivery {
public:
    // Keeps references to `sender`, `recipient` and `text`, so all three must outlive the object.
    // curl must have been started before, as the easy handle is made here.
    ReportDelivery(const std::string& sender, const std::string& recipient, MessageText& text,
                   DeliveryValues values)
        : sender_(sender), recipient_(recipient), text_(text), values_(std::move(values)) {
        easy_ = makeCurlEasy();
        if (!easy_)
            throw MailError("cannot prepare the report mail: curl could not be initialised");
        configureTransport();
    }

    /// Connects, logs in and sends. A second connection is made only when the first one found that the
    /// server offers none of the mechanisms it could try, or answered that the one it tried is not available.
    void deliver() {
        // The mechanisms still worth trying. Each further round of the loop removes at least one,
        // so the loop ends at the latest when none is left.
        std::vector<std::string_view> candidates(kMechanisms.begin(), kMechanisms.end());
        std::optional<std::vector<std::string>> offered;
        // The time limit in all covers every connection of the send.
        const auto deadline = std::chrono::steady_clock::now() + kTransferLimits.total;
        while (true) {
            // What remains of the 120 s: if the first connection took 15 s, the second gets about
            // 105,000 ms. The floor of 1 matters because curl reads 0 as no time limit at all.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            setOption(easy_.get(), CURLOPT_TIMEOUT_MS,
                      static_cast<long>(std::max<long long>(left.count(), 1)));
            // In the first round `offered` is still empty, so PLAIN and LOGIN are allowed on
            // trust. Later rounds pick from the server's own list.
            const std::string options = loginOptions(candidates, offered);
            if (options.empty())
                throw MailError(where() +
                                " offers none of the login mechanisms PLAIN, LOGIN, CRAM-MD5 (it offers: " +
                                joined(offered.value_or(std::vector<std::string>{})) + "); nothing was sent");
            // Fresh for each attempt, so replies of an earlier connection cannot be mistaken for
            // those of this one.
            Connection connection;
            const CURLcode code = attempt(options, connection);
            if (code == CURLE_OK)
                return;
            const SmtpTranscript& said = connection.transcript;
            if (said.mechanisms())
                offered = said.mechanisms();
            // Only a failed login with a known list of offers can lead to another attempt; a
            // network error, a held-back message or a refused recipient ends the send here.
            if (code != CURLE_LOGIN_DENIED || !offered)
                throw failure(code, connection);
            // A server offering only CRAM-MD5 ends up here after the first attempt with PLAIN and
            // LOGIN. Both are dropped, and the next round sends "AUTH=CRAM-MD5".
            if (said.logins() == 0) {
                // curl found none of the mechanisms it was given among those offered.
                dropTried(candidates, *offered, options);
                continue;
            }
            // With LOGIN and CRAM-MD5 offered, a 504 to LOGIN removes LOGIN and the next round
            // tries CRAM-MD5. A 535 is a verdict on the credentials, so it falls through to the
            // throw.
            if (said.step() == "AUTH" && mechanismUnavailable(said.code())) {
                candidates.erase(candidates.begin() +
                                 static_cast<std::ptrdiff_t>(usedMechanism(candidates, *offered)));
                continue;
            }
            throw failure(code, connection);
        }
    }

private:
    // curl takes, among those offered, the first of its own order (CRAM-MD5 before PLAIN before LOGIN), so
    // CRAM-MD5 is offered to it only when neither of the others is left.
    static std::string loginOptions(const std::vector<std::string_view>& candidates,
                                    const std::optional<std::vector<std::string>>& offered) {
        // Builds curl's option string: "AUTH=PLAIN;AUTH=LOGIN" while the offers are unknown,
        // "AUTH=LOGIN" when only LOGIN and CRAM-MD5 are offered. An empty result means that no
        // candidate is left and makes deliver give up.
        std::string options;
        for (const std::string_view mechanism : candidates) {
            if (offered && !contains(*offered, mechanism))
                continue;
            if (mechanism == "CRAM-MD5" && !options.empty())
                break;
            options += (options.empty() ? "" : ";") + std::string("AUTH=") + std::string(mechanism);
            if (mechanism == "CRAM-MD5")
                break;
        }
        return options;
    }

    // Removes what the server does not offer and what `options` already allowed. As `options` is
    // not empty when deliver calls this, at least one candidate goes.
    static void dropTried(std::vector<std::string_view>& candidates, const std::vector<std::string>& offered,
                          const std::string& options) {
        std::erase_if(candidates, [&](std::string_view mechanism) {
            return !contains(offered, mechanism) ||
                   options.find("AUTH=" + std::string(mechanism)) != std::string::npos;
        });
    }

    // The mechanism curl used: the first candidate the server offered.
    static std::size_t usedMechanism(const std::vector<std::string_view>& candidates,
                                     const std::vector<std::string>& offered) {
        // Relies on the candidates being in the order of kMechanisms, PLAIN before LOGIN, which is
        // also curl's order for these two; CRAM-MD5 is allowed only by itself.
        for (std::size_t i = 0; i < candidates.size(); ++i)
            if (contains(offered, candidates[i]))
                return i;
        // Index 0 keeps the erase in deliver valid: loginOptions found a candidate for that round,
        // so the vector is not empty.
        return 0;
    }

    // Sets what stays the same for all attempts; the login options, the time left and the callback
    // data are set anew for each one.
    void configureTransport() {
        CURL* easy = easy_.get();
        setServer();
        // TLS is required and not merely tried: without a successful STARTTLS curl stops before
        // the login, so the password does not cross the network in the clear.
        setOption(easy, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        setTrustedRoots();
        setOption(easy, CURLOPT_USERNAME, values_.user.c_str());
        setOption(easy, CURLOPT_PASSWORD, values_.password.c_str());
        setOption(easy, CURLOPT_MAIL_FROM, sender_.c_str());
        // curl keeps only the pointer to this list, so it lives in a member until the transfer is
        // over. User, password and sender are copied by curl.
        recipients_ = makeList({recipient_});
        setOption(easy, CURLOPT_MAIL_RCPT, recipients_.get());
        setOption(easy, CURLOPT_UPLOAD, 1L);
        // curl can announce this size to the server in MAIL FROM, so it must match the number of
        // bytes that read() hands out.
        setOption(easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(text_.size()));
        setOption(easy, CURLOPT_READFUNCTION, readMessage);
        check(setCommonOptions(easy, kTransferLimits, error_.data()), "transfer option");
        setOption(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, kReplyTimeoutSeconds);
        // Closes the connection after each attempt, so the next one begins with a new greeting and
        // EHLO and its transcript is complete.
        setOption(easy, CURLOPT_FORBID_REUSE, 1L);
        // The dialogue goes to onDialogue only, never to the console.
        setOption(easy, CURLOPT_DEBUGFUNCTION, onDialogue);
        // Without verbose mode curl does not call the debug callback, and the transcript on which
        // the login check and the retries depend would stay empty.
        setOption(easy, CURLOPT_VERBOSE, 1L);
        setOption(easy, CURLOPT_PREREQFUNCTION, beforeMailFrom);
    }

    // Builds the URL part by part, so that curl checks host and port separately. curl does not
    // copy the handle given to CURLOPT_CURLU; url_ has to stay alive until the transfer ends.
    void setServer() {
        url_.reset(curl_url());
        if (!url_)
            throw MailError("cannot prepare the report mail: out of memory");
        checkUrl(curl_url_set(url_.get(), CURLUPART_SCHEME, values_.server.implicitTls ? "smtps" : "smtp", 0),
                 values_.server);
        checkUrl(curl_url_set(url_.get(), CURLUPART_HOST, values_.server.host.c_str(), 0), values_.server);
        const std::string port = std::to_string(values_.server.port);
        checkUrl(curl_url_set(url_.get(), CURLUPART_PORT, port.c_str(), 0), values_.server);
        // curl greets with the URL's path, or the bare host name without one.
        const std::string greeting = "/" + greetingName(values_.server.host, values_.server.port);
        checkUrl(curl_url_set(url_.get(), CURLUPART_PATH, greeting.c_str(), CURLU_URLENCODE), values_.server);
        setOption(easy_.get(), CURLOPT_CURLU, url_.get());
    }

    // An extra CA file adds to the system's roots instead of replacing them.
    void setTrustedRoots() {
        if (!values_.caFile)
            return;
        // Everything is joined in memory because CURLOPT_CAINFO_BLOB takes a single block of
        // certificates.
        std::string extra;
        try {
            extra = readBoundedFile(*values_.caFile, kCertificateFileLimit).bytes;
        } catch (const FileReadError& error) {
            throw SettingsError(std::string("mail/ca_file: ") + error.what());
        }
        // The line break keeps the two PEM texts apart when the system bundle does not end in one;
        // otherwise an END line and the next BEGIN line would run together.
        const std::string roots = systemRoots(easy_.get()) + "\n" + extra;
        // CURL_BLOB_COPY makes curl take its own copy, needed because `roots` is gone when this
        // method returns.
        curl_blob blob{const_cast<char*>(roots.data()), roots.size(), CURL_BLOB_COPY};
        setOption(easy_.get(), CURLOPT_CAINFO_BLOB, &blob);
    }

    // Runs one connection from greeting to end. `connection` must outlive the call, since all the
    // callbacks write to it through raw pointers.
    CURLcode attempt(const std::string& loginOptions, Connection& connection) {
        // An earlier attempt may have read part of the text, so each one starts again from the
        // first byte.
        text_.restart();
        connection.upload = &text_;
        setOption(easy_.get(), CURLOPT_LOGIN_OPTIONS, loginOptions.c_str());
        setOption(easy_.get(), CURLOPT_DEBUGDATA, &connection);
        setOption(easy_.get(), CURLOPT_READDATA, &connection);
        setOption(easy_.get(), CURLOPT_PREREQDATA, &connection);
        // curl does not fill the buffer for every error; clearing it keeps the detail of an
        // earlier attempt out of this one's message.
        error_.fill('\0');
        const CURLcode code = curl_easy_perform(easy_.get());
        detail_ = error_.data();
        return code;
    }

    std::string where() const {
        return std::string("the mail server ") + (values_.server.implicitTls ? "smtps://" : "") +
               values_.server.host + ":" + std::to_string(values_.server.port);
    }

    // What the server's latest reply refused, in the crew's words.
    std::string refusedStep(const SmtpTranscript& said) const {
        const std::string& step = said.step();
        // No command had been sent yet, so the refusal was the server's answer to the connection
        // itself.
        if (step.empty())
            return "the connection at its greeting";
        if (step == "EHLO")
            return "the greeting (EHLO)";
        if (step == "STARTTLS")
            return "STARTTLS";
        if (step == "AUTH")
            return "the login of " + values_.user;
        if (step == "MAIL")
            return "the sender " + sender_;
        if (step == "RCPT")
            return "the recipient " + recipient_;
        return "the message";
    }

    // Looks at the reply code and also at the enhanced status codes, so "554 5.3.4 Message too
    // big" counts as well. The leading space keeps longer numbers such as 15.3.4 from matching.
    static bool sizeRefusal(const SmtpTranscript& said) {
        const std::string& reply = said.reply();
        return said.code() == 552 || said.code() == 523 || reply.find(" 5.3.4") != std::string::npos ||
               reply.find(" 5.2.3") != std::string::npos;
    }

    // The wrong password and the oversized message come first because they have clearer texts;
    // everything else is described by the step that was refused. The server's own words are
    // included each time.
    std::string serverRefusal(const SmtpTranscript& said) const {
        if (said.step() == "AUTH" && said.code() == 535)
            return where() + " refused the password or user name of " + values_.user + ": " + said.reply() +
                   "; nothing was sent";
        if (sizeRefusal(said)) {
            const std::string limit =
                said.sizeLimit() ? "it announced a limit of " + std::to_string(*said.sizeLimit()) + " bytes"
                                 : "it announced no limit";
            return where() + " refused the message as too large (" + std::to_string(text_.size()) +
                   " bytes; " + limit + "): " + said.reply();
        }
        return where() + " refused " + refusedStep(said) + ": " + said.reply();
    }

    // Tells the caller what a refusal means for this mail: 451 is Temporary, 550 to RCPT is
    // MessageRefused, and 535 to AUTH is Lasting, because it concerns the account and not this
    // message.
    static MailError::Kind refusalKind(const SmtpTranscript& said) {
        if (said.code() < 500)
            return MailError::Kind::Temporary;
        const bool ofTheMessage = said.step() == "MAIL" || said.step() == "RCPT" || said.step() == "DATA";
        return ofTheMessage ? MailError::Kind::MessageRefused : MailError::Kind::Lasting;
    }

    // The order of the checks matters: first the two cases in which a callback stopped the
    // transfer, then the server's own refusal, and only then curl's error code, which says the
    // least about the cause.
    MailError failure(CURLcode code, const Connection& connection) const {
        const SmtpTranscript& said = connection.transcript;
        const std::string detail = detail_.empty() ? "" : " (" + detail_ + ")";
        if (connection.heldBack)
            return MailError(where() + " offers no login (AUTH) after STARTTLS; nothing was sent");
        if (connection.readFailure)
            return MailError(*connection.readFailure + "; the message did not go out whole");
        // A 4xx or 5xx reply explains more than the curl error that follows from it. Only the 4xx
        // codes add the hint about sending later.
        if (said.code() >= 400 && said.code() < 600)
            return MailError(serverRefusal(said), refusalKind(said),
                             said.code() < 500 ? "The mail server asked to send later" : "");
        if (code == CURLE_OPERATION_TIMEDOUT && said.code() == 0 && !values_.server.implicitTls)
            return MailError(where() + " sent no greeting within " +
                                 std::to_string(kTransferLimits.connect.count() / 1000) +
                                 " s: is this an implicit-TLS port (use smtps://)?",
                             MailError::Kind::Temporary, "The mail server did not answer");
        if (code == CURLE_USE_SSL_FAILED)
            return MailError(where() + " offers no STARTTLS or refused it; no credentials were sent");
        if (code == CURLE_PEER_FAILED_VERIFICATION)
            return MailError("the certificate of " + where() + " could not be verified" + detail +
                             "; no credentials were sent");
        // One decision sets both the kind and the short hint, so a Temporary error here has a hint
        // and a Lasting one has none.
        const bool mayRecover = networkMayRecover(code);
        return MailError("sending the report mail through " + where() +
                             " failed: " + curl_easy_strerror(code) + detail,
                         mayRecover ? MailError::Kind::Temporary : MailError::Kind::Lasting,
                         mayRecover ? "No connection to the mail server" : "");
    }

    // Borrowed from the caller of deliverMessage, as are the recipient and the text below.
    const std::string& sender_;
    const std::string& recipient_;
    MessageText& text_;
    DeliveryValues values_;
    // curl writes its error text here through a raw pointer. Being declared before easy_, the
    // buffer is destroyed after the handle.
    std::array<char, CURL_ERROR_SIZE> error_{};
    CurlEasy easy_;
    Url url_;
    List recipients_;
    // Copy of the error text of the latest attempt, empty when curl gave none; failure() then
    // leaves out the brackets.
    std::string detail_;
};

void initialiseCurl() {
    check(startCurl(), "library start-up");
}

} // namespace

std::filesystem::path reportToMail(const SurveyState& state) {
    if (const std::optional<CustomerFiles> files = CustomerFiles::ofRecord(state)) {
        const std::filesystem::path report = files->report();
        // The link itself is examined, not its target, so a dangling link still counts as present.
        // It is returned and then refused by readPdfAttachment, where a fallback would quietly
        // mail the working folder's report instead.
        std::error_code ec;
        if (std::filesystem::exists(std::filesystem::symlink_status(report, ec)))
            return report;
    }
    return workingFolderReport();
}

// Works without the network. The addresses are checked before the PDF is read, so a missing or
// malformed one is reported without loading the file.
ReportMail prepareReportMail(const SurveyState& state, const Settings& settings,
                             const std::filesystem::path& report) {
    ReportMail mail;
    mail.sender = required(state.sender,
                           "no sender address: fill in From Email id and run a scan, or set mail/sender in " +
                               settingsFileText(settings));
    mail.recipient =
        required(state.recipient,
                 "no recipient address: fill in To Email id and run a scan, or set mail/recipient in " +
                     settingsFileText(settings));
    refuseUnlessMailbox(mail.sender, "sender");
    refuseUnlessMailbox(mail.recipient, "recipient");
    const std::string attachment = readAttachment(report, settings.mailAttachmentLimit);
    mail.message = reportMessage(mail.sender, mail.recipient, attachment, fileNameText(report));
    return mail;
}

// Both addresses must already be single mailboxes, as prepareReportMail ensures for a new mail.
// The text is read during the transfer, possibly from the start more than once, so it need not fit
// in memory.
void deliverMessage(const std::string& sender, const std::string& recipient, MessageText& text,
                    const Settings& settings, const std::optional<std::string>& password) {
    DeliveryValues values = deliveryValues(sender, settings, password);
    // Must come before ReportDelivery, whose constructor already creates a curl handle.
    initialiseCurl();
    ReportDelivery delivery(sender, recipient, text, std::move(values));
    delivery.deliver();
}

void deliverReportMail(const ReportMail& mail, const Settings& settings,
                       const std::optional<std::string>& password) {
    TextInMemory text(mail.message);
    deliverMessage(mail.sender, mail.recipient, text, settings, password);
}

void checkDeliverySettings(const Settings& settings, const std::optional<std::string>& password) {
    // The empty sender only fills in for a missing user name, and the result is thrown away; what
    // counts is whether an exception is thrown.
    static_cast<void>(deliveryValues(std::string(), settings, password));
}

void emailReport(const SurveyState& state, const Settings& settings, const std::filesystem::path& report) {
    // Checked first so that a missing server or password is reported before the PDF is read and
    // encoded.
    checkDeliverySettings(settings, state.passCode);
    deliverReportMail(prepareReportMail(state, settings, report), settings, state.passCode);
}

} // namespace survey
