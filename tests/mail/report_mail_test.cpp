// The report mail against a real SMTP server on loopback, checked as the server received it.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDateTime>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "core/mail_server_address.h"
#include "core/mailbox.h"
#include "mail/outbox.h"
#include "mail/report_mail.h"
#include "smtp_peer.h"
#include "support/temp_dir.h"
#include "survey/survey_state.h"

namespace survey {
namespace {

using testing::SmtpPeer;
using Headers = std::vector<std::pair<std::string, std::string>>;

constexpr const char* kRecipient = "office@example.com";

// A message or one part of a multipart body: the headers in the order received, and the text after
// the empty line.
struct Entity {
    Headers headers;
    std::string body;
};

// The first empty line separates the headers from the body. For "A: 1", "B: 2", an empty line and
// "hi", the separator is found at offset 10, the header lines start at 0 and 6, and the body
// starts at 14.
Entity splitEntity(const std::string& text) {
    Entity entity;
    const auto end = text.find("\r\n\r\n");
    std::size_t pos = 0;
    while (pos < end) {
        const auto lineEnd = text.find("\r\n", pos);
        const std::string line = text.substr(pos, lineEnd - pos);
        const auto colon = line.find(": ");
        // Lines are not unfolded. One without a colon and blank is kept whole as a name with an
        // empty value, so it shows up as an extra entry when the tests compare the header names.
        entity.headers.emplace_back(line.substr(0, colon),
                                    colon == std::string::npos ? "" : line.substr(colon + 2));
        pos = lineEnd + 2;
    }
    entity.body = end == std::string::npos ? std::string() : text.substr(end + 4);
    return entity;
}

// Keeps order and repeated names, so comparing the result also catches a header that is doubled or
// out of place.
std::vector<std::string> headerNames(const Headers& headers) {
    std::vector<std::string> names;
    for (const auto& header : headers)
        names.push_back(header.first);
    return names;
}

std::string boundaryOf(const Entity& top) {
    const std::string prefix = "multipart/mixed; boundary=";
    // The type is taken from the first header, whatever its name; at() throws if there are no
    // headers.
    const std::string& type = top.headers.at(0).second;
    EXPECT_EQ(type.rfind(prefix, 0), 0u) << type;
    // The check above is not fatal, so the value may be shorter than the prefix. Taking the
    // smaller length keeps substr in range, and the boundary is then empty.
    std::string boundary = type.substr(std::min(prefix.size(), type.size()));
    // A boundary may be written with or without quotes, and the delimiter lines use it without
    // them.
    if (boundary.size() >= 2 && boundary.front() == '"')
        boundary = boundary.substr(1, boundary.size() - 2);
    return boundary;
}

// The body parts between the delimiter lines (RFC 2046: the CR LF before a delimiter belongs to it).
std::vector<Entity> bodyParts(const Entity& top) {
    const std::string delimiter = "--" + boundaryOf(top);
    std::vector<Entity> parts;
    // The first delimiter is expected at the very start of the body, so there is no preamble
    // before it.
    std::size_t pos = top.body.find(delimiter);
    EXPECT_EQ(pos, 0u) << top.body;
    // Two dashes right after a delimiter mark the closing one, which ends the list.
    while (pos != std::string::npos && top.body.compare(pos + delimiter.size(), 2, "--") != 0) {
        // Skips the delimiter and its line end. With the boundary b and the body "--b", "X",
        // "--b--" on separate lines, the piece starts at 5 and the next line end plus delimiter is
        // found at 6, giving "X".
        const std::size_t start = pos + delimiter.size() + 2;
        const std::size_t next = top.body.find("\r\n" + delimiter, start);
        // A part without a delimiter after it is left out, so a message cut short shows up as a
        // wrong number of parts.
        if (next == std::string::npos)
            break;
        parts.push_back(splitEntity(top.body.substr(start, next - start)));
        // Steps over the line end only, so the position is again at the dashes of a delimiter; in
        // the example it moves to 8, and the dashes at 11 end the loop.
        pos = next + 2;
    }
    return parts;
}

std::vector<std::string> crlfLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // The last line may lack a line end; the text size then stands in for the position not
        // found. A text that ends in a line end gives no empty last entry: "ab", a line end and
        // "c" give two lines, with or without one more line end.
        const auto end = std::min(text.find("\r\n", pos), text.size());
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

// A PDF's opening line, then bytes of every value, a line that is one dot, and the end marker.
std::string someBytes(std::size_t size) {
    std::string bytes = "%PDF-1.4\n";
    // 151 is odd, so any 256 consecutive steps go through all byte values once: 7, 158, 53 and so
    // on. A size of at least 256 therefore covers them all.
    for (std::size_t i = 0; i < size; ++i)
        bytes.push_back(static_cast<char>((i * 151 + 7) % 256));
    // A line holding one dot ends the message in SMTP, so these bytes would cut the mail short if
    // they went out unencoded.
    return bytes + "\r\n.\r\n%%EOF";
}

// Server options that differ from the default in what `change` sets.
template <typename Change> testing::PeerOptions peerWith(Change change) {
    testing::PeerOptions options;
    change(options);
    return options;
}

// Runs each test in its own temporary working folder, because emailReport is given the bare name
// profile.pdf. The helpers supply settings and a state that the peer accepts, and a test changes
// only what it is about.
class ReportMailTest : public ::testing::Test {
protected:
    // Writes by full path to the folder that is also the working folder, so the file is the one
    // found under the bare name. The stream is closed when the statement ends.
    void writeProfile(const std::string& bytes) const {
        std::ofstream(work_.path() / "profile.pdf", std::ios::binary) << bytes;
    }

    static Settings settingsFor(const SmtpPeer& peer) {
        Settings settings;
        settings.mailServer = "localhost:" + std::to_string(peer.port());
        settings.mailCaFile = testing::testCertificates().ca.string();
        return settings;
    }

    // The sender is the user the peer knows, and the pass code is that user's password, so a login
    // with these values succeeds.
    static SurveyState state() {
        SurveyState state;
        state.sender = SmtpPeer::user;
        state.recipient = kRecipient;
        state.passCode = SmtpPeer::password;
        return state;
    }

    // Runs the action expecting a failure, and answers its description.
    static std::string failureOf(const SurveyState& state, const Settings& settings) {
        // Takes any standard exception, since some refusals are about the settings or the file
        // rather than the mail. Tests that need to know whether a failure is temporary catch
        // MailError themselves.
        try {
            emailReport(state, settings, "profile.pdf");
        } catch (const std::exception& failure) {
            return failure.what();
        }
        ADD_FAILURE() << "the report mail was expected to fail";
        return {};
    }

    // Compares beginnings, because events can carry arguments: "MAIL" finds "MAIL FROM:<...>".
    // Likewise "AUTH" finds both an attempt such as "AUTH PLAIN" and the "AUTH-OK" that follows.
    static bool contains(const std::vector<std::string>& events, const std::string& prefix) {
        return std::any_of(events.begin(), events.end(),
                           [&](const std::string& event) { return event.rfind(prefix, 0) == 0; });
    }

    // The order of these two members matters: cwd_ is built from the path of work_, and it is
    // destroyed before it.
    testing::TempDir work_;
    testing::WorkingFolder cwd_{work_.path()};
};

TEST_F(ReportMailTest, DeliversTheMessageAsTheServerReceivesIt) {
    SmtpPeer peer;
    const std::string bytes = someBytes(1000);
    writeProfile(bytes);

    emailReport(state(), settingsFor(peer), "profile.pdf");

    const auto events = peer.events();
    // The second EHLO is required by SMTP: after STARTTLS the client starts over and asks again
    // what the server offers. The login comes only once the connection is encrypted.
    const std::vector<std::string> opening{"CONNECT", "EHLO", "STARTTLS", "EHLO", "AUTH PLAIN", "AUTH-OK"};
    // The checks below index up to 8, so nine events have to be there; a fatal assertion prevents
    // reading past the end.
    ASSERT_GE(events.size(), opening.size() + 3);
    EXPECT_TRUE(std::equal(opening.begin(), opening.end(), events.begin()))
        << ::testing::PrintToString(events);
    // Only the beginning is compared, which leaves room for parameters after the address. The
    // recipient line is compared whole and allows none.
    EXPECT_EQ(events[6].rfind(std::string("MAIL FROM:<") + SmtpPeer::user + ">", 0), 0u) << events[6];
    EXPECT_EQ(events[7], std::string("RCPT TO:<") + kRecipient + ">");
    EXPECT_EQ(events[8], "DATA");
    // The peer may record the QUIT a little after emailReport has returned, so the test waits for
    // it instead of looking once.
    EXPECT_TRUE(peer.waitForEvent("QUIT", 5000));

    const auto messages = peer.messages();
    ASSERT_EQ(messages.size(), 1u);
    const Entity top = splitEntity(messages[0]);
    // The names are compared as a whole list, so the positions used below are known to be the
    // right headers when this holds.
    EXPECT_EQ(headerNames(top.headers), (std::vector<std::string>{"Content-Type", "MIME-Version", "From",
                                                                  "To", "Subject", "Date", "Message-ID"}));
    EXPECT_EQ(top.headers.at(1).second, "1.0");
    EXPECT_EQ(top.headers.at(2).second, SmtpPeer::user);
    EXPECT_EQ(top.headers.at(3).second, kRecipient);
    EXPECT_EQ(top.headers.at(4).second, "Survey Report Attached");
    // RFC 5322: day, date, time and the numeric offset; read back, it is this very minute.
    const std::string date = top.headers.at(5).second;
    // The pattern fixes the English day and month names, which must not follow the locale, and the
    // offset as a sign and four digits.
    EXPECT_TRUE(std::regex_match(date, std::regex(R"((Mon|Tue|Wed|Thu|Fri|Sat|Sun), \d{2} )"
                                                  R"((Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) )"
                                                  R"(\d{4} \d{2}:\d{2}:\d{2} [+-]\d{4})")))
        << date;
    // Reading the date back catches a text of the right shape that is no real date.
    const QDateTime sent = QDateTime::fromString(QString::fromStdString(date), Qt::RFC2822Date);
    EXPECT_TRUE(sent.isValid()) << date;
    // Both times carry their offset, so the difference is right in any time zone. A wrong offset
    // would be off by at least several minutes, while two minutes leave room for a slow run.
    EXPECT_LT(std::abs(sent.secsTo(QDateTime::currentDateTime())), 120) << date;
    const std::string id = top.headers.at(6).second;
    // The part before the @ is 32 lower-case hexadecimal digits, which is room for 128 bits.
    EXPECT_TRUE(std::regex_match(id, std::regex(R"(<[0-9a-f]{32}@example\.com>)"))) << id;

    const auto parts = bodyParts(top);
    // Fatal, because both parts are indexed from here on.
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].headers, (Headers{{"Content-Type", "text/plain; charset=\"us-ascii\""},
                                         {"MIME-Version", "1.0"},
                                         {"Content-Transfer-Encoding", "7bit"}}));
    EXPECT_EQ(parts[0].body, "Survet Report attached for your Reference");
    // Header values are compared to the last character, so the blank after "filename=" counts as
    // well.
    EXPECT_EQ(parts[1].headers, (Headers{{"Content-Type", "application/octet-stream; name=profile.pdf"},
                                         {"MIME-Version", "1.0"},
                                         {"Content-Transfer-Encoding", "base64"},
                                         {"Content-Disposition", "attachment; filename= profile.pdf"}}));
    const auto lines = crlfLines(parts[1].body);
    ASSERT_GE(lines.size(), 2u);
    // Full lines have 76 characters, the most MIME allows for base64; the last may be shorter. The
    // file has 9 + 1000 + 10 = 1019 bytes, which encode to 1360 characters: 17 full lines and one
    // of 68. Writing i + 1 on the left avoids subtracting from an unsigned size.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        EXPECT_EQ(lines[i].size(), 76u) << "line " << i;
    EXPECT_LE(lines.back().size(), 76u);
    std::string encoded;
    for (const auto& line : lines)
        encoded += line;
    // The file must come back byte for byte, including the dot line and the bytes above 127.
    EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(encoded)).toStdString(), bytes);
}

// This computer's fully-qualified name where it has one, else the literal of the local address (loopback
// here).
TEST_F(ReportMailTest, GreetsWithAFullyQualifiedNameOrAnAddressLiteral) {
    SmtpPeer peer;
    writeProfile("%PDF-1.3\n");
    emailReport(state(), settingsFor(peer), "profile.pdf");
    const auto names = peer.greetingNames();
    // Fatal, since both names are indexed below.
    ASSERT_EQ(names.size(), 2u) << "EHLO before and after STARTTLS";
    EXPECT_EQ(names[0], names[1]);
    const bool literal = names[0] == "[127.0.0.1]";
    // An address literal contains dots too, so the leading bracket is what tells the two apart;
    // only the loopback literal is accepted. A name without a dot never reaches front(), so an
    // empty one is harmless.
    const bool qualified = names[0].find('.') != std::string::npos && names[0].front() != '[';
    EXPECT_TRUE(literal || qualified) << names[0];
}

TEST_F(ReportMailTest, LoginTriesPlainThenLoginThenCramMd5OnlyWhereUnavailable) {
    struct Case {
        const char* name;
        std::string advertised;
        std::string refused;     // mechanisms that refuse the credentials (535)
        std::string unavailable; // advertised mechanisms that answer 504 to AUTH
        const char* password;
        std::vector<std::string> attempts; // AUTH lines the server sees, in order
        int connections;
        bool delivered;
    };
    // An answer of 504 means that the mechanism cannot be used, and the next one is tried on a new
    // connection: PLAIN, then LOGIN, with 2 connections. An answer of 535 refuses the credentials,
    // and trying them again elsewhere is pointless, so the row ends with one attempt. CRAM-MD5
    // takes a second connection even when it is the only mechanism offered.
    const std::vector<Case> cases{
        {"all offered", "CRAM-MD5,PLAIN,LOGIN", "", "", SmtpPeer::password, {"AUTH PLAIN"}, 1, true},
        {"CRAM-MD5 would refuse: never tried",
         "CRAM-MD5,PLAIN,LOGIN",
         "CRAM-MD5",
         "",
         SmtpPeer::password,
         {"AUTH PLAIN"},
         1,
         true},
        {"only LOGIN offered", "LOGIN", "", "", SmtpPeer::password, {"AUTH LOGIN"}, 1, true},
        {"only CRAM-MD5 offered", "CRAM-MD5", "", "", SmtpPeer::password, {"AUTH CRAM-MD5"}, 2, true},
        {"PLAIN unavailable after all",
         "CRAM-MD5,PLAIN,LOGIN",
         "",
         "PLAIN",
         SmtpPeer::password,
         {"AUTH PLAIN", "AUTH LOGIN"},
         2,
         true},
        {"PLAIN refuses the credentials: no other try",
         "CRAM-MD5,PLAIN,LOGIN",
         "PLAIN",
         "",
         SmtpPeer::password,
         {"AUTH PLAIN"},
         1,
         false},
        {"wrong password", "CRAM-MD5,PLAIN,LOGIN", "", "", "wrong-guess", {"AUTH PLAIN"}, 1, false},
    };
    writeProfile("%PDF-1.3\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new peer for each case, so its events and messages belong to that case alone.
        SmtpPeer peer(peerWith([&](testing::PeerOptions& o) {
            o.mechanisms = c.advertised;
            o.refuse = c.refused;
            o.unavailable = c.unavailable;
        }));
        SurveyState values = state();
        // Replaces the accepted password from state() with the one of the case, which differs only
        // in the last row.
        values.passCode = c.password;
        ::testing::internal::CaptureStderr();
        std::string failure;
        try {
            emailReport(values, settingsFor(peer), "profile.pdf");
        } catch (const MailError& error) {
            failure = error.what();
            // A refused login will not succeed by waiting, so it must not be reported as
            // temporary.
            EXPECT_FALSE(error.temporary());
        }
        // Ends the capture and checks that sending, with its failed attempts, printed nothing to
        // the console.
        const std::string console = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(console, "");
        EXPECT_EQ(failure.empty(), c.delivered) << failure;
        // The message names the user but must not show the password. After a delivery the text is
        // empty and this holds by itself.
        EXPECT_EQ(failure.find(c.password), std::string::npos);
        if (!c.delivered) {
            // The message passes on the server's own reply code, so the reader can look it up.
            EXPECT_NE(failure.find("refused the password or user name of crew@example.com: 535 5.7.8"),
                      std::string::npos)
                << failure;
        }

        const auto events = peer.events();
        // The blank in the compared beginning leaves out "AUTH-OK", so only the client's attempts
        // are collected, in the order they were made.
        std::vector<std::string> attempts;
        for (const auto& event : events)
            if (event.rfind("AUTH ", 0) == 0)
                attempts.push_back(event);
        EXPECT_EQ(attempts, c.attempts) << ::testing::PrintToString(events);
        EXPECT_EQ(std::count(events.begin(), events.end(), "CONNECT"), c.connections)
            << ::testing::PrintToString(events);
        EXPECT_EQ(peer.messages().size(), c.delivered ? 1u : 0u);
        // After a failed login the envelope is not even started: there is no MAIL line, let alone
        // a message.
        EXPECT_EQ(contains(events, "MAIL"), c.delivered);
    }
}

TEST_F(ReportMailTest, NoCredentialsWithoutVerifiedTls) {
    struct Case {
        const char* name;
        testing::PeerOptions peer;
        const char* failureMentions;
    };
    // In the first row the connection cannot be encrypted, in the second it can but the
    // certificate does not lead to the authority in mailCaFile. Either way the password must stay
    // with the client.
    const std::vector<Case> cases{
        {"server without STARTTLS", peerWith([](testing::PeerOptions& o) { o.starttls = false; }),
         "STARTTLS"},
        {"untrusted certificate", peerWith([](testing::PeerOptions& o) { o.trustedCertificate = false; }),
         "certificate"},
    };
    writeProfile("%PDF-1.3\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmtpPeer peer(c.peer);
        const std::string failure = failureOf(state(), settingsFor(peer));
        EXPECT_NE(failure.find(c.failureMentions), std::string::npos) << failure;
        const auto events = peer.events();
        // The checks for missing events below would also pass if no connection had been made, so
        // this one gives them their meaning.
        EXPECT_TRUE(contains(events, "CONNECT")) << "the server was never reached";
        EXPECT_FALSE(contains(events, "AUTH")) << ::testing::PrintToString(events);
        EXPECT_FALSE(contains(events, "MAIL"));
        EXPECT_TRUE(peer.messages().empty());
    }
}

TEST_F(ReportMailTest, ImplicitTlsFromTheFirstByteWithTheSameChecks) {
    writeProfile("%PDF-1.3\n");
    // The same settings are tried with a certificate that verifies and one that does not, so the
    // outcome depends on the certificate alone.
    for (const bool trusted : {true, false}) {
        SCOPED_TRACE(trusted ? "trusted" : "untrusted certificate");
        SmtpPeer peer(peerWith([&](testing::PeerOptions& o) {
            o.implicitTls = true;
            o.trustedCertificate = trusted;
        }));
        Settings settings = settingsFor(peer);
        // The prefix asks for TLS from the start; settingsFor leaves it out and would lead to the
        // silence tested further down.
        settings.mailServer = "smtps://localhost:" + std::to_string(peer.port());
        if (trusted) {
            emailReport(state(), settings, "profile.pdf");
            EXPECT_EQ(peer.messages().size(), 1u);
        } else {
            EXPECT_NE(failureOf(state(), settings).find("could not be verified"), std::string::npos);
        }
        const auto events = peer.events();
        // The connection is already encrypted when SMTP begins, so there is nothing to upgrade.
        EXPECT_FALSE(contains(events, "STARTTLS")) << ::testing::PrintToString(events);
        // The login takes place exactly when the certificate was verified.
        EXPECT_EQ(contains(events, "AUTH"), trusted) << ::testing::PrintToString(events);
    }
}

// Plain SMTP towards a port that expects TLS first: both sides wait for the other until the connect limit.
TEST_F(ReportMailTest, AServerThatSaysNothingGetsTheImplicitTlsHint) {
    writeProfile("%PDF-1.3\n");
    SmtpPeer peer(peerWith([](testing::PeerOptions& o) { o.implicitTls = true; }));
    try {
        emailReport(state(), settingsFor(peer), "profile.pdf");
        ADD_FAILURE() << "the report mail was expected to fail";
    } catch (const MailError& error) {
        EXPECT_NE(std::string(error.what())
                      .find("sent no greeting within 20 s: is this an implicit-TLS port (use smtps://)?"),
                  std::string::npos)
            << error.what();
        // Silence can also come from a busy server, so this failure counts as temporary, unlike a
        // refused login.
        EXPECT_TRUE(error.temporary());
    }
}

TEST_F(ReportMailTest, NothingIsSentWhenTheServerOffersNoLogin) {
    SmtpPeer peer(peerWith([](testing::PeerOptions& o) { o.noAuth = true; }));
    writeProfile("%PDF-1.3\n");
    const std::string failure = failureOf(state(), settingsFor(peer));
    EXPECT_NE(failure.find("no login"), std::string::npos) << failure;
    const auto events = peer.events();
    // Shows that the connection got as far as encryption, so the missing login is the reason for
    // stopping and not an earlier fault.
    EXPECT_TRUE(contains(events, "STARTTLS"));
    EXPECT_FALSE(contains(events, "MAIL")) << ::testing::PrintToString(events);
    EXPECT_TRUE(peer.messages().empty());
}

TEST_F(ReportMailTest, RefusesBeforeConnecting) {
    struct Case {
        const char* name;
        // False where the case makes its own profile.pdf, or wants none.
        bool writeFile;
        // Runs last, on a state and settings that would otherwise deliver, and may also create
        // files in the working folder.
        std::function<void(SurveyState&, Settings&)> change;
        const char* failureMentions;
    };
    // The address rows share one concern: the text ends up between angle brackets in an SMTP
    // command, so a line break, a comma or a '>' could add recipients or parameters. They are
    // expected to be refused even where the mail syntax would allow the character inside quotes.
    const std::vector<Case> cases{
        {"no profile.pdf", false, [](SurveyState&, Settings&) {}, "profile.pdf"},
        {"profile.pdf is a folder", false,
         [](SurveyState&, Settings&) { std::filesystem::create_directory("profile.pdf"); }, "profile.pdf"},
        {"server not configured", true, [](SurveyState&, Settings& s) { s.mailServer.reset(); },
         "set mail/server in the settings file "},
        {"server port out of range", true,
         [](SurveyState&, Settings& s) { s.mailServer = "localhost:70000"; }, "mail/server"},
        {"no sender", true, [](SurveyState& v, Settings&) { v.sender.reset(); },
         "set mail/sender in the settings file "},
        {"no recipient", true, [](SurveyState& v, Settings&) { v.recipient.reset(); },
         "set mail/recipient in the settings file "},
        {"no password", true, [](SurveyState& v, Settings&) { v.passCode.reset(); }, "secrets.ini"},
        {"recipient with a line break", true,
         [](SurveyState& v, Settings&) { v.recipient = "office@example.com\r\nRCPT TO:<x@example.net>"; },
         "recipient address is not a single mailbox"},
        {"recipient with ESMTP parameters", true,
         [](SurveyState& v, Settings&) {
             v.recipient = "office@example.org> NOTIFY=SUCCESS ORCPT=rfc822;evil@x";
         },
         "recipient address"},
        {"two recipients", true,
         [](SurveyState& v, Settings&) { v.recipient = "office@example.org,evil@example.net"; },
         "recipient address"},
        {"sender with a display name", true,
         [](SurveyState& v, Settings&) { v.sender = "\"Site Office, North\" <office@example.org>"; },
         "sender address"},
        {"profile.pdf over the attachment limit", false,
         [](SurveyState&, Settings& s) {
             // The limit is 1048576 bytes and the file is one byte longer, so the limit itself is
             // not what is refused. The content is no PDF either, yet the size is what the message
             // has to be about.
             s.mailAttachmentLimit = 1u << 20;
             std::ofstream("profile.pdf", std::ios::binary) << std::string((1u << 20) + 1, '%');
         },
         "mail/max_attachment_mb"},
        {"profile.pdf is a FIFO", false, [](SurveyState&, Settings&) { ::mkfifo("profile.pdf", 0600); },
         "not a regular file"},
        {"CA file missing", true, [](SurveyState&, Settings& s) { s.mailCaFile = "no-such-ca.pem"; },
         "mail/ca_file"},
        {"profile.pdf is a link to another readable file", false,
         [](SurveyState&, Settings&) {
             // The target is readable and begins like a PDF, so the link itself is the only reason
             // to refuse.
             std::ofstream("elsewhere.pdf", std::ios::binary) << "%PDF-1.3\nnot for mailing\n";
             std::filesystem::create_symlink("elsewhere.pdf", "profile.pdf");
         },
         "profile.pdf: it is a symbolic link"},
        {"profile.pdf is a link to a file that is not a PDF", false,
         [](SurveyState&, Settings&) { std::filesystem::create_symlink("/etc/passwd", "profile.pdf"); },
         "profile.pdf: it is a symbolic link"},
        {"profile.pdf is not a PDF", false,
         [](SurveyState&, Settings&) {
             // A regular file under the right name, so only its opening bytes give it away.
             std::ofstream("profile.pdf", std::ios::binary) << "root:x:0:0:root\n";
         },
         "profile.pdf: it is not a PDF file"},
        {"profile.pdf is empty", false, [](SurveyState&, Settings&) { std::ofstream("profile.pdf"); },
         "profile.pdf: it is not a PDF file"},
        {"recipient with '>' in a quoted local part", true,
         [](SurveyState& v, Settings&) { v.recipient = "\"a> NOTIFY=SUCCESS <b\"@example.org"; },
         "recipient address"},
        {"recipient with '>' in an address literal", true,
         [](SurveyState& v, Settings&) { v.recipient = "a@[x>]"; }, "recipient address"},
        {"sender with '>' in a quoted local part", true,
         [](SurveyState& v, Settings&) { v.sender = "\"a> SIZE=1 <b\"@example.org"; }, "sender address"},
    };
    // One peer serves the whole loop, so its list of events shows at the end whether any case
    // connected.
    SmtpPeer peer;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Earlier cases leave a folder, a FIFO or a link at this name. remove_all handles these
        // kinds, removes a link and not its target, and does not mind when nothing is there.
        std::filesystem::remove_all(work_.path() / "profile.pdf");
        if (c.writeFile)
            writeProfile("%PDF-1.3\n");
        SurveyState values = state();
        Settings settings = settingsFor(peer);
        c.change(values, settings);
        const std::string failure = failureOf(values, settings);
        EXPECT_NE(failure.find(c.failureMentions), std::string::npos) << failure;
        // None of these messages may contain the password, although a valid one is part of nearly
        // every state.
        EXPECT_EQ(failure.find(SmtpPeer::password), std::string::npos);
    }
    // The refusals have to come before the network is touched, so not even a CONNECT may have been
    // recorded.
    EXPECT_TRUE(peer.events().empty()) << ::testing::PrintToString(peer.events());
}

// Each password as written in secrets.ini reaches the server unchanged: the server accepts only that one.
TEST_F(ReportMailTest, PasswordsFromTheSecretsFileReachTheServerUnchanged) {
    struct Case {
        std::string line; // in [mail] of secrets.ini
        std::string password;
    };
    // Characters that a settings reader, a shell or a mail library might treat specially:
    // separators, comment signs, quotes, backslashes, blanks at the ends and a leading dash.
    const std::vector<Case> cases{
        {"password=p;x", "p;x"},
        {"password=a,b", "a,b"},
        {"password=@Invalid()", "@Invalid()"},
        {"password=@ByteArray(xyz)", "@ByteArray(xyz)"},
        {"password=k=v#1 ;2", "k=v#1 ;2"},
        {"password=it's \"so\" \\", "it's \"so\" \\"},
        {"password=\"  blanks @ both ends  \"", "  blanks @ both ends  "},
        {"password=\"\"quoted\"\"", "\"quoted\""},
        {"password=-dash", "-dash"},
    };
    writeProfile("%PDF-1.3\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The peer accepts the expected value only, so a password changed anywhere on the way from
        // the file to the login fails the case.
        SmtpPeer peer(peerWith([&](testing::PeerOptions& o) { o.password = c.password; }));
        std::ofstream(work_.path() / "settings.ini")
            << "[unit]\nbackend=simulated\n[links]\nmap_base=https://maps.example.com\n"
               "maker_url=https://www.example.com\n[mail]\nserver=localhost:"
            << peer.port() << "\nsender=" << SmtpPeer::user << "\nrecipient=" << kRecipient
            << "\nca_file=" << testing::testCertificates().ca.string() << "\n";
        std::ofstream(work_.path() / "secrets.ini") << "[mail]\n" << c.line << "\n";
        // Secrets that group or others can access are refused, and a newly created file usually
        // starts out readable by them.
        std::filesystem::permissions(work_.path() / "secrets.ini", std::filesystem::perms::owner_read);
        const Settings settings = loadSettingsFile(work_.path() / "settings.ini");
        // Takes the full path of a password: from secrets.ini into Settings, from there into the
        // survey state, and then into the login.
        EXPECT_NO_THROW(emailReport(initialSurveyState(settings), settings, "profile.pdf"));
        // Position 5 follows from the usual opening: CONNECT, EHLO, STARTTLS, EHLO and one AUTH
        // line come first. A second attempt would move it.
        EXPECT_EQ(peer.events().at(5), "AUTH-OK") << ::testing::PrintToString(peer.events());
        EXPECT_EQ(peer.messages().size(), 1u);
        // The file is now read-only even for its owner, so an ordinary user could not open it for
        // writing in the next round.
        std::filesystem::remove(work_.path() / "secrets.ini");
    }
}

TEST(Mailbox, OneMailboxInSmtpSyntax) {
    // No fault is reported for a valid mailbox. Quoted local parts, escaped quotes, address
    // literals and a host without a dot are valid too.
    for (const char* good : {"crew@example.com", "a.b+tag@mail.example.org", "x@localhost",
                             "\"site office\"@example.org", "\"a\\\"b\"@example.org",
                             "!#$%&'*+-/=?^_`{|}~@x.org", "ops@[192.0.2.1]", "ops@[IPv6:2001:db8::1]"}) {
        SCOPED_TRACE(good);
        EXPECT_EQ(mailboxFault(good), std::nullopt);
    }
    // The last few entries are refused although quotes or brackets surround the angle brackets,
    // because the address is placed between angle brackets in the SMTP commands. Non-ASCII letters
    // and control characters are refused as well.
    for (const char* bad : {"",
                            "crew",
                            "@example.com",
                            "crew@",
                            "crew@@example.com",
                            "crew@example..com",
                            "crew@-example.com",
                            "crew@example.com.",
                            ".crew@example.com",
                            "cr..ew@example.com",
                            "crew @example.com",
                            "crew@example.com ",
                            "<crew@example.com>",
                            "Crew <crew@example.com>",
                            "a@x.org,b@y.org",
                            "a@x.org b@y.org",
                            "crew@example.com> NOTIFY=SUCCESS",
                            "cr\tew@example.com",
                            "crew@exa\x7fmple.com",
                            "\"open@example.com",
                            "\"a\"b\"@example.org",
                            "jos\xc3\xa9@example.com",
                            "ops@[192.0.2.1",
                            "ops@[a b]",
                            "\"a> NOTIFY=SUCCESS <b\"@example.org",
                            "\"a\\>b\"@example.org",
                            "a@[x>]",
                            "a@[<x]"}) {
        SCOPED_TRACE(bad);
        EXPECT_NE(mailboxFault(bad), std::nullopt);
    }
    // The part before the @ may have 64 characters, as SMTP sets it: 65 are refused here and 64
    // accepted on the next line.
    EXPECT_NE(mailboxFault(std::string(65, 'a') + "@example.com"), std::nullopt);
    EXPECT_EQ(mailboxFault(std::string(64, 'a') + "@example.com"), std::nullopt);
    // The single letter before the @ is fine by itself, so it is the length of the rest that is
    // refused.
    EXPECT_NE(mailboxFault("a@" + std::string(250, 'b')), std::nullopt);
}

TEST(MailServerAddress, DefaultPortAndBracketsKeptForTheUrl) {
    struct Case {
        std::string setting;
        std::string host;
        int port;
        bool implicitTls;
    };
    const std::vector<Case> good{
        {"smtp.example.com", "smtp.example.com", 587, false},
        {"smtp.example.com:465", "smtp.example.com", 465, false},
        {"[2001:db8::1]", "[2001:db8::1]", 587, false},
        {"[2001:db8::1]:25", "[2001:db8::1]", 25, false},
        {"smtps://smtp.example.com", "smtp.example.com", 465, true},
        {"smtps://[2001:db8::1]:2465", "[2001:db8::1]", 2465, true},
    };
    for (const Case& c : good) {
        SCOPED_TRACE(c.setting);
        const MailServerAddress address = parseMailServer(c.setting);
        EXPECT_EQ(address.host, c.host);
        EXPECT_EQ(address.port, c.port);
        EXPECT_EQ(address.implicitTls, c.implicitTls);
    }
    // An IPv6 address needs its brackets, because its last group could not be told from a port
    // without them. Port 0 is refused with and without the prefix.
    for (const std::string bad : {"", "host:0", "2001:db8::1", "smtps://", "smtps://host:0"}) {
        SCOPED_TRACE(bad);
        try {
            parseMailServer(bad);
            ADD_FAILURE() << "accepted";
        } catch (const SettingsError& error) {
            // The message has to begin with the key and the rejected text, so a user can find the
            // entry to change.
            EXPECT_EQ(std::string(error.what()).rfind("mail/server '" + bad + "': ", 0), 0u) << error.what();
        }
    }
}

// A waiting report's message is read piece by piece while it goes out, from its first byte at each start.
TEST(WaitingReport, TheMessageIsReadInPiecesFromTheFile) {
    testing::TempDir dir;
    const std::filesystem::path file = dir.path() / "report-000001.mail";
    std::string message;
    // Makes a message of 1188890 bytes, far more than one piece, in which the line numbers make
    // lost, repeated or swapped pieces visible.
    for (int line = 0; line < 100000; ++line)
        message += "line " + std::to_string(line) + "\r\n";
    // A waiting report is stored as its SMTP envelope, one command to a line, with the message
    // itself directly after the DATA line.
    std::ofstream(file, std::ios::binary)
        << "MAIL FROM:<a@example.org>\r\nRCPT TO:<b@example.org>\r\nDATA\r\n"
        << message;
    WaitingReport report(file);
    EXPECT_EQ(report.sender(), "a@example.org");
    EXPECT_EQ(report.recipient(), "b@example.org");
    // The size covers the message alone; the three envelope lines ahead of it are not counted.
    EXPECT_EQ(report.size(), message.size());
    // The second round starts after the file was read to its end, so it passes only if restart
    // really goes back to the first byte of the message and not of the file.
    for (int round = 0; round < 2; ++round) {
        report.restart();
        std::string read;
        char piece[1000];
        // A read of 0 bytes means the end. With pieces of at most 1000 bytes, the loop takes at
        // least 1189 rounds.
        while (const std::size_t n = report.read(piece, sizeof piece))
            read.append(piece, n);
        EXPECT_EQ(read, message);
    }
    // The limit has to stay below 3 GiB, which is 3221225472 bytes. The wide type matters, since 3
    // << 30 does not fit into a 32-bit int.
    EXPECT_LT(largestWaitingReport(), std::uintmax_t{3} << 30);
    // Base64 turns three bytes into four characters, so a report with the largest permitted
    // attachment grows by a third and must still fit.
    EXPECT_GT(largestWaitingReport(), largestAttachmentLimit / 3 * 4);
}

} // namespace
} // namespace survey
