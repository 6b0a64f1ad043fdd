// The send-report subcommand of the real executable against the loopback SMTP server.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>

#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "smtp_peer.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace survey {
namespace {

using testing::SmtpPeer;

using testing::ProgramRun;

// The third argument is the directory below which outboxOf looks for the program's state, so the
// two must change together. Status 75 and the waiting counts in the tests below depend on it
// starting empty.
ProgramRun sendReport(const std::filesystem::path& folder, const QStringList& arguments) {
    return testing::runSurveyForm(folder, QStringList{"send-report"} + arguments, folder / "no-config");
}

// Googletest builds a new fixture object for each test, so each begins with an empty message list
// in its own peer and with fresh files. A test may therefore rewrite settings.ini or count
// messages from zero without disturbing the next one.
class SendReportCommand : public ::testing::Test {
protected:
    void SetUp() override {
        // These exact bytes are the expected attachment content in
        // MailsTheNamedReportUnderItsOwnName, so a change here must be made there too.
        std::ofstream(work_.path() / "profile.pdf", std::ios::binary) << "%PDF-1.3\n%%EOF\n";
        // The temporary stream closes at the end of the statement, so the file is complete before
        // any program starts. [mail] has to stay the last section, because LogsInAsMailUserWhenSet
        // appends a key to the end of this file.
        std::ofstream(work_.path() / "settings.ini")
            << "[unit]\nbackend=simulated\n[links]\nmap_base=https://maps.example.com\n"
               "maker_url=https://www.example.com\n[mail]\nserver=localhost:"
            << peer_.port() << "\nsender=" << SmtpPeer::user
            << "\nrecipient=desk@example.com\nca_file=" << testing::testCertificates().ca.string() << "\n";
        std::ofstream(work_.path() / "secrets.ini") << "[mail]\npassword=" << SmtpPeer::password << "\n";
        // The permissions are replaced, not added to, so whatever group or other access the umask
        // left is gone. The program fails when the group can read this file, as a case of
        // FailuresExitWithTheirDescription shows.
        std::filesystem::permissions(work_.path() / "secrets.ini", std::filesystem::perms::owner_read |
                                                                       std::filesystem::perms::owner_write);
    }

    // Members are destroyed in reverse order, so the peer goes away before the directory does.
    testing::TempDir work_;
    SmtpPeer peer_;
};

TEST_F(SendReportCommand, SendsWithConfiguredValuesAndOverrides) {
    const ProgramRun run =
        sendReport(work_.path(), {"--settings", "settings.ini", "--to", "field@example.org"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Both output streams are joined and searched, so the password may appear neither in a normal
    // message nor in a diagnostic one.
    EXPECT_EQ((run.out + run.err).find(SmtpPeer::password), std::string::npos);
    const auto events = peer_.events();
    EXPECT_NE(std::find(events.begin(), events.end(), "RCPT TO:<field@example.org>"), events.end())
        << ::testing::PrintToString(events);
    // This has to be an ASSERT: with no message the index below would be out of range.
    ASSERT_EQ(peer_.messages().size(), 1u);
    // The leading line break anchors From at the start of a header line, and the unbroken string
    // requires To to follow it directly.
    EXPECT_NE(peer_.messages()[0].find(std::string("\r\nFrom: ") + SmtpPeer::user +
                                       "\r\nTo: field@example.org\r\n"),
              std::string::npos);
}

// The settings file's smtps:// server goes through the settings reader to a server that speaks TLS from
// the first byte.
TEST(SendReportOverImplicitTls, AnSmtpsServerFromTheSettingsFileGetsTheReport) {
    testing::TempDir work;
    testing::PeerOptions options;
    // The options are filled in before the peer is constructed from them; the port is known only
    // afterwards, which is why settings.ini is written last.
    options.implicitTls = true;
    const SmtpPeer peer(options);
    std::ofstream(work.path() / "profile.pdf", std::ios::binary) << "%PDF-1.3\n%%EOF\n";
    std::ofstream(work.path() / "settings.ini")
        << "[unit]\nbackend=simulated\n[links]\nmap_base=https://maps.example.com\n"
           "maker_url=https://www.example.com\n[mail]\nserver=smtps://127.0.0.1:"
        << peer.port() << "\nsender=" << SmtpPeer::user
        << "\nrecipient=desk@example.com\nca_file=" << testing::testCertificates().ca.string() << "\n";
    std::ofstream(work.path() / "secrets.ini") << "[mail]\npassword=" << SmtpPeer::password << "\n";
    // Owner read alone is enough for the program; the fixture uses read and write, so both modes
    // are covered.
    std::filesystem::permissions(work.path() / "secrets.ini", std::filesystem::perms::owner_read);

    const ProgramRun run = sendReport(work.path(), {"--settings", "settings.ini"});
    EXPECT_EQ(run.status, 0) << run.err;
    const auto events = peer.events();
    // On a connection that is encrypted from its start there is nothing to upgrade, so a STARTTLS
    // command would mean the smtps scheme had been ignored. The AUTH-OK check below shows that the
    // session still got as far as a login.
    EXPECT_EQ(std::find(events.begin(), events.end(), "STARTTLS"), events.end())
        << ::testing::PrintToString(events);
    EXPECT_NE(std::find(events.begin(), events.end(), "AUTH-OK"), events.end())
        << ::testing::PrintToString(events);
    ASSERT_EQ(peer.messages().size(), 1u);
    EXPECT_NE(peer.messages()[0].find("filename= profile.pdf"), std::string::npos);
}

// Separates the login name from the sender address: the login must succeed as the configured user
// while --from puts another address into the envelope.
TEST_F(SendReportCommand, LogsInAsMailUserWhenSet) {
    // Append mode keeps the fixture's settings, and the new key lands in [mail] because that
    // section ends the file.
    std::ofstream(work_.path() / "settings.ini", std::ios::app) << "user=" << SmtpPeer::user << "\n";
    const ProgramRun run =
        sendReport(work_.path(), {"--settings", "settings.ini", "--from", "site@example.org"});
    EXPECT_EQ(run.status, 0) << run.err;
    const auto events = peer_.events();
    EXPECT_NE(std::find(events.begin(), events.end(), "AUTH-OK"), events.end())
        << ::testing::PrintToString(events);
    // The SIZE the program announces must equal the byte count the peer received. Using at(0)
    // turns a missing message into an exception, which googletest reports as a failure, instead of
    // an invalid access.
    EXPECT_NE(std::find(events.begin(), events.end(),
                        "MAIL FROM:<site@example.org> SIZE=" + std::to_string(peer_.messages().at(0).size())),
              events.end())
        << ::testing::PrintToString(events);
}

// The three ways of choosing a report run one after another against the same peer: no option takes
// profile.pdf, --customer Acme takes Acme/Acme.pdf, and --report takes the path given.
TEST_F(SendReportCommand, MailsTheNamedReportUnderItsOwnName) {
    std::filesystem::create_directory(work_.path() / "Acme");
    std::ofstream(work_.path() / "Acme" / "Acme.pdf", std::ios::binary) << "%PDF-1.4 Acme\n";
    std::ofstream(work_.path() / "site 4.pdf", std::ios::binary) << "%PDF-1.4 site\n";
    struct Case {
        QStringList arguments;
        std::string disposition;
        std::string bytes;
    };
    const std::vector<Case> cases{
        {{}, "attachment; filename= profile.pdf", "%PDF-1.3\n%%EOF\n"},
        {{"--customer", "Acme"}, "attachment; filename= Acme.pdf", "%PDF-1.4 Acme\n"},
        // An ASCII name that is no MIME token is quoted (RFC 2045).
        {{"--report", "site 4.pdf"}, "attachment; filename=\"site 4.pdf\"", "%PDF-1.4 site\n"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.disposition);
        const ProgramRun run =
            sendReport(work_.path(), QStringList{"--settings", "settings.ini"} + c.arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        const auto messages = peer_.messages();
        // The peer keeps the messages of earlier cases, so case i finds i + 1 of them and its own
        // is messages[i]. Stopping on a mismatch keeps later cases from being compared with the
        // wrong message.
        ASSERT_EQ(messages.size(), i + 1);
        // The blank line is part of the searched text, so Content-Disposition must be the last
        // header of its part and the attachment's body starts right behind the match.
        const std::string header = "Content-Disposition: " + c.disposition + "\r\n\r\n";
        const std::size_t body = messages[i].find(header);
        ASSERT_NE(body, std::string::npos) << messages[i];
        const std::size_t start = body + header.size();
        // The body runs up to the next line that starts with two hyphens, which is the multipart
        // boundary. The base64 alphabet has no hyphen, so the encoded data cannot end the search
        // early.
        QByteArray encoded =
            QByteArray::fromStdString(messages[i].substr(start, messages[i].find("\r\n--", start) - start));
        // Joining the folded lines gives one base64 text, whose decoded bytes must equal the file
        // on disk exactly.
        EXPECT_EQ(QByteArray::fromBase64(encoded.replace("\r\n", "")).toStdString(), c.bytes);
    }
}

/// The attachment names that two independent readers find in `message`: Python's email parser (as UTF-8)
/// and the files munpack saves.
std::pair<std::string, std::vector<std::string>> attachmentNames(const std::filesystem::path& folder,
                                                                 const std::string& message) {
    // Binary mode keeps the message's CRLF line ends as the peer received them, so both readers
    // parse the same bytes.
    const auto file = folder / "message.eml";
    std::ofstream(file, std::ios::binary) << message;
    QProcess python;
    // The default policy makes the parser return the modern message class, which offers
    // iter_attachments and decodes encoded file names. Each name is printed with a newline behind
    // it, and the return statement relies on that.
    python.start("python3", {"-c",
                             "import email, email.policy, sys\n"
                             "m = email.message_from_binary_file(open(sys.argv[1], 'rb'),"
                             " policy=email.policy.default)\n"
                             "sys.stdout.buffer.write(b''.join(p.get_filename().encode() + b'\\n'"
                             " for p in m.iter_attachments()))",
                             QString::fromStdString(file.string())});
    // The wait also returns false when the command could not be started, so a machine without
    // python3 fails here. The same holds for munpack below.
    EXPECT_TRUE(python.waitForFinished(30000));
    const std::string parsed = python.readAllStandardOutput().toStdString();
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();

    const auto unpacked = folder / "unpacked";
    // The folder is emptied first, so that the files listed afterwards come from this message
    // alone.
    std::filesystem::remove_all(unpacked);
    std::filesystem::create_directory(unpacked);
    QProcess munpack;
    // munpack writes into its working directory, which keeps its files apart from message.eml and
    // the report.
    munpack.setWorkingDirectory(QString::fromStdString(unpacked.string()));
    munpack.start("munpack", {"-f", "-q", QString::fromStdString(file.string())});
    EXPECT_TRUE(munpack.waitForFinished(30000));
    EXPECT_EQ(munpack.exitCode(), 0) << munpack.readAllStandardError().toStdString();
    std::vector<std::string> saved;
    for (const auto& entry : std::filesystem::directory_iterator(unpacked))
        if (entry.path().extension() != ".desc") // munpack's file for the text part
            saved.push_back(entry.path().filename().string());
    // Only the last newline is cut: "Acme-North.pdf\n" becomes "Acme-North.pdf", while two
    // attachments would leave a newline inside and fail the caller's comparison. Empty output is
    // returned as it is, since size() - 1 would wrap around.
    return {parsed.empty() ? parsed : parsed.substr(0, parsed.size() - 1), saved};
}

TEST_F(SendReportCommand, EveryReaderFindsTheAttachmentUnderItsName) {
    const std::string longName =
        "Informe-de-la-Cooperativa-Agrícola-y-Ganadera-de-los-Productores-Unidos-del-"
        "Valle-del-Maipo-Región-Metropolitana-de-Santiago-Chile-Sur-2026-06-07a.pdf";
    // QString counts UTF-16 units, so each of the two accented letters counts once here, although
    // it takes two bytes in UTF-8 and the file name is 152 bytes long.
    ASSERT_EQ(QString::fromStdString(longName).size(), 150);
    struct Case {
        const char* name;
        std::string fileName; // the bytes the file system holds
        std::string parsed;   // what Python's email parser gives, UTF-8
        std::string saved;    // the file munpack writes
    };
    // The two readers are expected to differ on accented names: Python gives back the accents and
    // munpack saves plain letters, as in Café-Ñuñoa.pdf and Cafe-Nunoa.pdf. The Latin-1 row holds
    // the single byte E9, which is not valid UTF-8 there, yet the parser must still report é. Its
    // hex escape ends at the dot; a hex digit in that place would be taken into it.
    const Case cases[] = {
        {"ASCII", "Acme-North.pdf", "Acme-North.pdf", "Acme-North.pdf"},
        {"accented, in UTF-8", "Café-Ñuñoa.pdf", "Café-Ñuñoa.pdf", "Cafe-Nunoa.pdf"},
        {"accented, in Latin-1", "caf\xe9.pdf", "café.pdf", "cafe.pdf"},
        {"150 characters", longName, longName,
         "Informe-de-la-Cooperativa-Agricola-y-Ganadera-de-los-Productores-Unidos-del-"
         "Valle-del-Maipo-Region-Metropolitana-de-Santiago-Chile-Sur-2026-06-07a.pdf"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        // The name's bytes reach the program as they are through the shell, which no QString could carry.
        const auto folder = work_.path() / ("case" + std::to_string(i));
        // Each case gets its own folder, so the shell pattern below matches exactly one PDF.
        std::filesystem::create_directory(folder);
        std::ofstream(folder / std::filesystem::path(c.fileName), std::ios::binary) << "%PDF-1.4 named\n";
        QProcess process;
        process.setWorkingDirectory(QString::fromStdString(work_.path().string()));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Both XDG directories point into the temporary directory, so the settings and the outbox
        // of whoever runs the tests are neither read nor changed.
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString((work_.path() / "no-config").string()));
        environment.insert("XDG_STATE_HOME",
                           QString::fromStdString((work_.path() / "no-config/state").string()));
        process.setProcessEnvironment(environment);
        // The words after the script become $0, the executable, and $1, the folder. The quotes
        // protect the folder's path while the unquoted pattern expands to the raw file name. With
        // exec the program takes the shell's place, so the exit code below is its own.
        process.start("/bin/sh",
                      {"-c", "exec \"$0\" send-report --settings settings.ini --report \"$1\"/*.pdf",
                       SURVEY_FORM_EXECUTABLE, QString::fromStdString(folder.string())});
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        const auto messages = peer_.messages();
        ASSERT_EQ(messages.size(), i + 1);
        // Internet mail limits a line to 998 characters without its CRLF. The line is converted
        // back to UTF-8 so that bytes are counted, and the long name is the case that puts this to
        // the test.
        for (const QString& line : QString::fromStdString(messages[i]).split("\r\n"))
            EXPECT_LE(line.toStdString().size(), 998u);
        const auto [parsed, saved] = attachmentNames(folder, messages[i]);
        EXPECT_EQ(parsed, c.parsed);
        // Comparing with a list of one name also rules out a second saved file.
        EXPECT_EQ(saved, std::vector<std::string>{c.saved});
    }
}

// The outbox as the program run by sendReport finds it.
std::filesystem::path outboxOf(const std::filesystem::path& folder) {
    // The state directory matches the XDG_STATE_HOME value that the tests starting the program
    // themselves set; the program adds the last two components.
    return folder / "no-config" / "state" / "survey-form" / "outbox";
}

// Returns the kept reports sorted by path. Directory iteration has no defined order, but with
// zero-padded names such as report-000001.mail the sort puts the lowest number first.
std::vector<std::filesystem::path> waitingIn(const std::filesystem::path& outbox) {
    std::vector<std::filesystem::path> files;
    // A missing outbox counts as an empty one; iterating over a directory that does not exist
    // would throw.
    if (std::filesystem::exists(outbox))
        for (const auto& entry : std::filesystem::directory_iterator(outbox))
            if (entry.path().extension() == ".mail")
                files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// Binary mode preserves the CRLF line ends that the callers compare. A file that cannot be opened
// gives an empty string, so such a comparison fails without an exception.
std::string readAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes the same settings as the fixture but with the port of the caller's choice. Opening the
// stream truncates, so within the fixture this replaces the settings.ini of SetUp and leaves
// secrets.ini alone.
void writeSettings(const std::filesystem::path& folder, int port) {
    std::ofstream(folder / "settings.ini")
        << "[unit]\nbackend=simulated\n[links]\nmap_base=https://maps.example.com\n"
           "maker_url=https://www.example.com\n[mail]\nserver=localhost:"
        << port << "\nsender=" << SmtpPeer::user
        << "\nrecipient=desk@example.com\nca_file=" << testing::testCertificates().ca.string() << "\n";
}

// Runs the whole life of a kept report: two sends fail for want of a server, the files are
// inspected, a server appears on the same port, and two --outbox runs follow, of which the second
// must find nothing.
TEST_F(SendReportCommand, AnUnreachableServerKeepsReportsThatGoOutLaterInOrder) {
    int port = 0;
    {
        // This peer exists only to obtain a port number. When the block ends it is destroyed, so
        // the program finds nobody listening there until a later peer takes the same port.
        const SmtpPeer gone;
        port = gone.port();
    }
    writeSettings(work_.path(), port);
    std::ofstream(work_.path() / "first.pdf", std::ios::binary) << "%PDF-1.4 first\n";
    std::ofstream(work_.path() / "second.pdf", std::ios::binary) << "%PDF-1.4 second\n";
    const std::filesystem::path outbox = outboxOf(work_.path());

    for (const char* name : {"first.pdf", "second.pdf"}) {
        SCOPED_TRACE(name);
        const ProgramRun run = sendReport(work_.path(), {"--settings", "settings.ini", "--report", name});
        // 75 is EX_TEMPFAIL in sysexits.h, the conventional status for a failure that may pass on
        // a later try.
        EXPECT_EQ(run.status, 75) << run.err;
        // Wrapping the literal in std::string compares the text; two char pointers would be
        // compared by address.
        const std::string waiting =
            name == std::string("first.pdf") ? "1 report waiting" : "2 reports waiting";
        // Position 0 is required, not merely a match, so nothing may be printed on standard error
        // before this message. The count grows from "1 report waiting" to "2 reports waiting",
        // singular and plural included.
        EXPECT_EQ(
            run.err.find("Send Report: No connection to the mail server: the report waits and goes out with "
                         "the next Send Report or `survey-form send-report --outbox` (" +
                         waiting + " in the outbox); sending the report mail through"),
            0u)
            << run.err;
    }
    const auto kept = waitingIn(outbox);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(std::filesystem::status(outbox).permissions(), std::filesystem::perms::owner_all);
    for (const auto& file : kept) {
        // Masking with the group and other bits leaves the owner's mode open and requires that
        // nobody else has access to the kept mail.
        EXPECT_EQ(std::filesystem::status(file).permissions() &
                      (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
                  std::filesystem::perms::none);
        const std::string text = readAll(file);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. A kept file begins with its envelope as SMTP commands, followed by the message, so
        // sender and recipient are fixed when it is stored.
        EXPECT_EQ(text.rfind(std::string("MAIL FROM:<") + SmtpPeer::user +
                                 ">\r\nRCPT TO:<desk@example.com>\r\n"
                                 "DATA\r\nContent-Type: multipart/mixed",
                             0),
                  0u)
            << text.substr(0, 200);
        EXPECT_EQ(text.find(SmtpPeer::password), std::string::npos);
        // SMTP logins carry the password in base64, so the encoded form is looked for as well as
        // the plain one.
        EXPECT_EQ(text.find(QByteArray(SmtpPeer::password).toBase64().toStdString()), std::string::npos);
    }

    testing::PeerOptions back;
    // Taking the earlier port lets the unchanged settings.ini reach the new server.
    back.port = port;
    const SmtpPeer server(back);
    const ProgramRun sent = sendReport(work_.path(), {"--settings", "settings.ini", "--outbox"});
    EXPECT_EQ(sent.status, 0) << sent.err;
    EXPECT_TRUE(waitingIn(outbox).empty());
    // The second run proves that the first one removed what it sent: an empty outbox is a success,
    // reported on standard output.
    const ProgramRun again = sendReport(work_.path(), {"--settings", "settings.ini", "--outbox"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.out.find("nothing waiting"), std::string::npos) << again.out;

    // The messages are read only after both runs, so a report sent twice would show up in the
    // count.
    const auto messages = server.messages();
    ASSERT_EQ(messages.size(), 2u) << "each waiting report goes out exactly once";
    EXPECT_NE(messages[0].find("filename= first.pdf"), std::string::npos);
    EXPECT_NE(messages[1].find("filename= second.pdf"), std::string::npos);
}

TEST_F(SendReportCommand, TheNextSendReportSendsWhatWaitsFirst) {
    int port = 0;
    {
        const SmtpPeer gone;
        port = gone.port();
    }
    writeSettings(work_.path(), port);
    std::ofstream(work_.path() / "waiting.pdf", std::ios::binary) << "%PDF-1.4 waiting\n";
    // Puts one report into the outbox; the status is asserted because the rest of the test means
    // nothing without it.
    ASSERT_EQ(sendReport(work_.path(), {"--settings", "settings.ini", "--report", "waiting.pdf"}).status, 75);

    testing::PeerOptions back;
    back.port = port;
    const SmtpPeer server(back);
    // No --report is given, so the new report is profile.pdf. The message order checked below
    // shows that the older mail goes out ahead of it.
    const ProgramRun run = sendReport(work_.path(), {"--settings", "settings.ini"});
    EXPECT_EQ(run.status, 0) << run.err;
    const auto messages = server.messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].find("filename= waiting.pdf"), std::string::npos);
    EXPECT_NE(messages[1].find("filename= profile.pdf"), std::string::npos);
    EXPECT_TRUE(waitingIn(outboxOf(work_.path())).empty());
}

// A waiting report that the server refuses for good is moved aside, named, and the report of now still goes.
TEST_F(SendReportCommand, AWaitingReportRefusedForGoodIsSetAsideAndTheNewOneStillGoes) {
    int port = 0;
    {
        const SmtpPeer gone;
        port = gone.port();
    }
    writeSettings(work_.path(), port);
    std::ofstream(work_.path() / "old.pdf", std::ios::binary) << "%PDF-1.4 old\n";
    ASSERT_EQ(sendReport(work_.path(),
                         {"--settings", "settings.ini", "--report", "old.pdf", "--to", "gone@example.org"})
                  .status,
              75);
    const std::filesystem::path outbox = outboxOf(work_.path());
    ASSERT_EQ(waitingIn(outbox).size(), 1u);
    // The bytes are saved before the file is moved, so that the copy set aside can be compared
    // with them at the end.
    const std::string kept = readAll(waitingIn(outbox)[0]);

    testing::PeerOptions back;
    back.port = port;
    back.replies["RCPT gone@example.org"] = "550 5.1.1 <gone@example.org>: Recipient address rejected";
    const SmtpPeer server(back);
    const ProgramRun run = sendReport(work_.path(), {"--settings", "settings.ini"});
    // The status is 1 although the new report was delivered, because a refused waiting report must
    // not go unnoticed.
    EXPECT_EQ(run.status, 1) << run.err;
    // The folder for refused mail lies beside the outbox, not in it, so later runs no longer count
    // the file as waiting. The file keeps its name.
    const std::filesystem::path aside = outbox.parent_path() / "refused" / "report-000001.mail";
    EXPECT_NE(
        run.err.find("the waiting report report-000001.mail to gone@example.org was refused for good and "
                     "was moved to " +
                     aside.string() + ": "),
        std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("550 5.1.1 <gone@example.org>: Recipient address rejected; the report profile.pdf "
                           "was sent to desk@example.com"),
              std::string::npos)
        << run.err;
    const auto messages = server.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("filename= profile.pdf"), std::string::npos);
    EXPECT_TRUE(waitingIn(outbox).empty());
    EXPECT_EQ(readAll(aside), kept);
    EXPECT_EQ(std::filesystem::status(aside.parent_path()).permissions(), std::filesystem::perms::owner_all);
}

// A file in the outbox larger than any report mail the program keeps is named and never read (the run gets
// an address space far below its size), and the report of now still goes.
TEST_F(SendReportCommand, AWaitingFileLargerThanAnyReportIsRefusedUnread) {
    const std::filesystem::path outbox = outboxOf(work_.path());
    // No program has run yet, so the test builds the outbox itself, with the owner-only mode that
    // the program gives it in the tests above.
    std::filesystem::create_directories(outbox);
    std::filesystem::permissions(outbox, std::filesystem::perms::owner_all);
    const std::filesystem::path huge = outbox / "report-000001.mail";
    // The file starts like a properly kept mail, so its size is the only thing that sets it apart.
    std::ofstream(huge, std::ios::binary)
        << "MAIL FROM:<" << SmtpPeer::user << ">\r\nRCPT TO:<desk@example.com>\r\nDATA\r\n";
    // 3 shifted left by 30 is 3221225472, the number the message below must quote. It does not fit
    // a 32-bit int, hence the wider type. The added part reads as zeros.
    std::filesystem::resize_file(huge, std::uintmax_t{3} << 30); // sparse: no disk is used
    QProcess process;
    process.setWorkingDirectory(QString::fromStdString(work_.path().string()));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString((work_.path() / "no-config").string()));
    environment.insert("XDG_STATE_HOME",
                       QString::fromStdString((work_.path() / "no-config" / "state").string()));
    process.setProcessEnvironment(environment);
#ifndef __SANITIZE_ADDRESS__ // the address sanitizer's shadow memory alone needs terabytes of address space
    // The modifier runs in the child process before the program is started, so the limit binds the
    // program and not the test. 1 shifted left by 30 is 1 GiB, a third of the file, so loading the
    // file whole could not succeed.
    process.setChildProcessModifier([] {
        const rlimit space{rlim_t{1} << 30, rlim_t{1} << 30};
        ::setrlimit(RLIMIT_AS, &space);
    });
#endif
    process.start(SURVEY_FORM_EXECUTABLE, {"send-report", "--settings", "settings.ini"});
    ASSERT_TRUE(process.waitForFinished(60000));
    const std::string err = process.readAllStandardError().toStdString();
    // Tells an orderly exit from a crash, such as an abort after a failed allocation.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << err;
    EXPECT_EQ(process.exitCode(), 1) << err;
    // The text stops at the opening bracket, so the test does not fix the value of the program's
    // own limit.
    EXPECT_NE(err.find("the waiting report " + huge.string() +
                       " is 3221225472 bytes, more than the largest report "
                       "mail this program keeps ("),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("it was not read: move it out of the outbox; the report profile.pdf was sent to "
                       "desk@example.com"),
              std::string::npos)
        << err;
    ASSERT_EQ(peer_.messages().size(), 1u);
    EXPECT_NE(peer_.messages()[0].find("filename= profile.pdf"), std::string::npos);
    // The file must stay in place, since the message leaves moving it to the user.
    EXPECT_TRUE(std::filesystem::exists(huge));
}

// Each refusal quotes the server with its step; a 4xx keeps the report for later (exit 75), a 5xx does not
// (exit 1).
TEST(SendReportRefusals, QuoteTheServerAndKeepOnlyWhatMayPass) {
    // script changes the peer's options before the peer is built, and says is a part of the
    // expected error text. afterLogin is false for the rows refused at the greeting or at the
    // login, where no QUIT is expected.
    struct Case {
        const char* name;
        std::function<void(testing::PeerOptions&)> script;
        int status;
        std::string says;
        bool afterLogin = true;
    };
    const std::vector<Case> cases{
        {"greylisted recipient",
         [](auto& o) {
             o.replies["RCPT"] = "450 4.2.0 <desk@example.com>: Greylisted, try again in 300 seconds";
         },
         75,
         "refused the recipient desk@example.com: 450 4.2.0 <desk@example.com>: Greylisted, try again in 300 "
         "seconds"},
        {"unknown recipient", [](auto& o) { o.replies["RCPT"] = "550 5.1.1 user unknown"; }, 1,
         "refused the recipient desk@example.com: 550 5.1.1 user unknown"},
        {"too many connections", [](auto& o) { o.greeting = "421 4.7.0 too many connections from you"; }, 75,
         "refused the connection at its greeting: 421 4.7.0 too many connections from you", false},
        {"login failing for now",
         [](auto& o) { o.replies["AUTH"] = "454 4.7.0 Temporary authentication failure"; }, 75,
         "refused the login of crew@example.com: 454 4.7.0 Temporary authentication failure", false},
        {"sender refused",
         [](auto& o) { o.replies["MAIL"] = "553 5.7.1 Sender address rejected: not owned by user"; }, 1,
         "refused the sender crew@example.com: 553 5.7.1 Sender address rejected: not owned by user"},
        {"message too big after the data",
         [](auto& o) { o.replies["DATA"] = "552 5.3.4 Error: message file too big"; }, 1,
         "refused the message as too large"},
        {"message refused after the data", [](auto& o) { o.replies["DATA"] = "554 5.7.1 Rejected as spam"; },
         1, "refused the message: 554 5.7.1 Rejected as spam"},
        {"announced size exceeded", [](auto& o) { o.sizeLimit = 300; }, 1,
         "it announced a limit of 300 bytes): 552"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own directory and peer: the options take effect at construction, and
        // the checks on the outbox and the connection count start from nothing.
        testing::TempDir work;
        testing::PeerOptions options;
        c.script(options);
        const SmtpPeer peer(options);
        writeSettings(work.path(), peer.port());
        std::ofstream(work.path() / "secrets.ini") << "[mail]\npassword=" << SmtpPeer::password << "\n";
        std::filesystem::permissions(work.path() / "secrets.ini", std::filesystem::perms::owner_read);
        std::ofstream(work.path() / "profile.pdf", std::ios::binary) << "%PDF-1.3\n%%EOF\n";

        const ProgramRun run = sendReport(work.path(), {"--settings", "settings.ini"});
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        // Ties the exit status to the outbox: 75 means that exactly one report was kept, and 1
        // means that none was.
        EXPECT_EQ(waitingIn(outboxOf(work.path())).size(), c.status == 75 ? 1u : 0u);
        const auto events = peer.events();
        // One connection means that the program does not retry on its own within a run, whether
        // the refusal is temporary or final.
        EXPECT_EQ(std::count(events.begin(), events.end(), "CONNECT"), 1) << ::testing::PrintToString(events);
        // The trailing space in the prefix counts login commands only and leaves out the AUTH-OK
        // event. A connection refused at its greeting has none, so the bound is at most one.
        EXPECT_LE(std::count_if(events.begin(), events.end(),
                                [](const std::string& e) { return e.rfind("AUTH ", 0) == 0; }),
                  1);
        EXPECT_TRUE(peer.messages().empty());
        // A refusal after the login is answered with QUIT; curl drops a connection whose login failed.
        if (c.afterLogin) {
            EXPECT_EQ(events.back(), "QUIT") << ::testing::PrintToString(events);
        }
    }
}

// Each row breaks one thing that must be found before the server is contacted; the run has to exit
// with 1 and name the culprit.
TEST_F(SendReportCommand, FailuresExitWithTheirDescription) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> change;
        QStringList arguments;
        const char* errMentions;
    };
    // The rows share the fixture's directory and their changes pile up: profile.pdf stays deleted
    // after the first row, and secrets.ini stays readable by the group after the fourth. A new row
    // has to reckon with what the rows above it leave behind.
    const std::vector<Case> cases{
        {"no profile.pdf",
         [](const auto& dir) { std::filesystem::remove(dir / "profile.pdf"); },
         {"--settings", "settings.ini"},
         "profile.pdf"},
        {"no report of that customer",
         [](const auto&) {},
         {"--settings", "settings.ini", "--customer", "Nobody"},
         "Nobody.pdf"},
        {"named report is a folder",
         [](const auto& dir) { std::filesystem::create_directory(dir / "reports"); },
         {"--settings", "settings.ini", "--report", "reports"},
         "reports: it is a folder"},
        {"secrets readable by the group",
         [](const auto& dir) {
             // With the add option the owner's bits stay; by default the call would replace the
             // whole mode with group read.
             std::filesystem::permissions(dir / "secrets.ini", std::filesystem::perms::group_read,
                                          std::filesystem::perm_options::add);
         },
         {"--settings", "settings.ini"},
         "secrets.ini"},
        {"no settings file", [](const auto&) {}, {}, "mail/server"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change(work_.path());
        const ProgramRun run = sendReport(work_.path(), c.arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("Send Report failed"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.errMentions), std::string::npos) << run.err;
    }
    // Checked once after all rows: not even a connection may have reached the peer.
    EXPECT_TRUE(peer_.events().empty()) << ::testing::PrintToString(peer_.events());
}

} // namespace
} // namespace survey
