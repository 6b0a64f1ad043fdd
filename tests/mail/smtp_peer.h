#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <QProcess>

#include "support/temp_dir.h"

namespace survey::testing {

/// Certificates made by openssl for the tests: a CA with a localhost certificate it signed, and a second,
/// never trusted CA with its own localhost certificate. Made once per test program.
struct TestCertificates {
    std::filesystem::path ca;
    std::filesystem::path serverCert;
    std::filesystem::path serverKey;
    std::filesystem::path rogueCert;
    std::filesystem::path rogueKey;
};
const TestCertificates& testCertificates();

struct PeerOptions {
    bool starttls = true;
    bool trustedCertificate = true;
    std::string mechanisms = "CRAM-MD5,PLAIN,LOGIN"; // advertised after STARTTLS
    std::string refuse;                              // mechanisms that refuse even good credentials
    std::string unavailable;                         // advertised mechanisms that answer 504 all the same
    bool noAuth = false;                             // advertise no AUTH and take mail without a login
    std::string password = "n0t-in-any-output";      // the only password the server accepts for `user`
    std::map<std::string, std::string> replies;      // "AUTH", "MAIL", "RCPT", "RCPT address" (that recipient
                                                     // only) or "DATA" (after the data): the
                                                     // reply given instead of the usual one
    std::string greeting;                            // a refusal answered to every connection instead of 220
    bool silent = false;                             // accept connections and never answer
    bool implicitTls = false;                        // TLS from the first byte, no STARTTLS
    bool stallAfterData = false;                     // take the message and never answer it
    int mailDelayMs = 0;                             // how long MAIL FROM waits for its answer
    long sizeLimit = 0;                              // the SIZE announced and enforced; 0: the default
    int port = 0;                                    // 0: any free port
};

/// A real SMTP server on 127.0.0.1 (tests/mail/smtp_peer.py under the system's Python with aiosmtpd).
/// It logs every command it sees and keeps every message as received.
class SmtpPeer {
public:
    static constexpr const char* user = "crew@example.com";
    static constexpr const char* password = "n0t-in-any-output"; // the default of PeerOptions::password

    explicit SmtpPeer(const PeerOptions& options = {});
    ~SmtpPeer();
    SmtpPeer(const SmtpPeer&) = delete;
    SmtpPeer& operator=(const SmtpPeer&) = delete;

    int port() const { return port_; }
    /// The commands seen so far, one entry per line of the server's log.
    std::vector<std::string> events() const;
    /// Whether `event` appears in the log within `milliseconds`.
    bool waitForEvent(const std::string& event, int milliseconds) const;
    /// The names the client gave in its EHLO commands, in order.
    std::vector<std::string> greetingNames() const;
    /// The messages accepted so far, byte for byte as received.
    std::vector<std::string> messages() const;

private:
    TempDir folder_;
    QProcess process_;
    int port_ = 0;
};

/// Runs `program` with `arguments` and throws when it cannot start or exits with a failure.
void runTool(const QString& program, const QStringList& arguments, const std::filesystem::path& folder);

} // namespace survey::testing
