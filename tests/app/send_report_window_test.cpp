// Send Report in the real window after a Profile Scan, against the loopback SMTP server.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QTest>

#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "end_to_end_fixture.h"
#include "mail/outbox.h"
#include "mail/smtp_peer.h"
#include "support/environment_value.h"

namespace survey {
namespace {

using testing::SmtpPeer;

// The server must listen, and the user's state folder (with the outbox) be a temporary one, before the
// window starts.
struct PeerFirst {
    // Declaring the copy constructor suppresses the implicit default constructor, so it has to be
    // asked for.
    PeerFirst() = default;
    PeerFirst(const PeerFirst&) = delete;
    PeerFirst& operator=(const PeerFirst&) = delete;

    // Members are built in this order and destroyed in reverse. The variable below needs the
    // folder's path, and it is given up before the folder goes.
    testing::TempDir state;
    testing::EnvironmentValue stateHome{"XDG_STATE_HOME", state.path().string()};
    // The lambda is called on the spot, so the password is set in the options before the server is
    // constructed from them.
    SmtpPeer peer{[] {
        testing::PeerOptions options;
        options.password = "pass word"; // what fillForm types as the Pass Code
        return options;
    }()};
};

// As PeerFirst, with one report already waiting in the outbox.
struct ReportWaitingFirst : PeerFirst {
    // The base is complete before this body runs, so XDG_STATE_HOME already names the temporary
    // folder when the outbox path is asked for. The report is therefore kept there and not in the
    // user's own outbox.
    ReportWaitingFirst() {
        Outbox(Outbox::userOutbox())
            .keep(ReportMail{"crew@example.com", "office@example.com",
                             "Subject: waiting\r\n\r\nkept while the server was away\r\n"});
    }
};

// As PeerFirst, with a server that takes the message and never answers it.
struct StallingPeerFirst : PeerFirst {
    // This server is started besides the one in the base. The stalled window's settings name this
    // one, so the base's server gets no mail from it.
    StallingPeerFirst() {
        testing::PeerOptions options;
        options.password = "pass word";
        options.stallAfterData = true;
        stalling = std::make_unique<SmtpPeer>(options);
    }
    std::unique_ptr<SmtpPeer> stalling;
};

// As PeerFirst, with a server that takes the connection and never says a word.
struct SilentPeerFirst : PeerFirst {
    SilentPeerFirst() {
        testing::PeerOptions options;
        options.silent = true;
        silent = std::make_unique<SmtpPeer>(options);
    }
    std::unique_ptr<SmtpPeer> silent;
};

// Adds a [mail] section to the common settings. The port is known only once the server listens, so
// the text is built at run time; the test CA lets the server's certificate be verified.
std::string mailSettings(const SmtpPeer& peer) {
    return std::string(settingsText) + "[mail]\nserver=localhost:" + std::to_string(peer.port()) +
           "\nca_file=" + testing::testCertificates().ca.string() + "\n";
}

// The mail values a last scan left and a report in the working folder, as Send Report finds them.
void readyTheWorkingFolderReport(SurveyState& state) {
    state.sender = "crew@example.com";
    state.recipient = "office@example.com";
    state.passCode = "pass word";
    std::ofstream("profile.pdf", std::ios::binary) << "%PDF-1.4\n";
}

// `First` must stay ahead of EndToEnd in the base list. Bases are built in that order, so the
// server has its port when mailSettings reads it, and they are destroyed in reverse, so the window
// goes while the server still exists.
template <typename First> class MailWindow : protected First, public EndToEnd {
protected:
    MailWindow() : EndToEnd(mailSettings(First::peer)) {}
    SmtpPeer& server() { return First::peer; }
};

class StalledMailWindow : protected StallingPeerFirst, public EndToEnd {
protected:
    StalledMailWindow() : EndToEnd(mailSettings(*stalling)) {}
};
class SilentMailWindow : protected SilentPeerFirst, public EndToEnd {
protected:
    SilentMailWindow() : EndToEnd(mailSettings(*silent)) {}
};
// A mail server that is not there: nothing listens on its port.
struct NoServerFirst {
    testing::TempDir state;
    testing::EnvironmentValue stateHome{"XDG_STATE_HOME", state.path().string()};
};

class MailServerAwayWindow : protected NoServerFirst, public EndToEnd {
protected:
    MailServerAwayWindow() : EndToEnd(std::string(settingsText) + "[mail]\nserver=localhost:1\n") {}
};

using SendReportWindow = MailWindow<PeerFirst>;
using WindowWithAWaitingReport = MailWindow<ReportWaitingFirst>;

TEST_F(SendReportWindow, MailsTheReportTheScanJustWrote) {
    fillForm();
    scanClosingFigures([] {}, [] {});
    ASSERT_TRUE(fs::is_regular_file(customerFolder() / "Acme.pdf"));

    QTest::mouseClick(button("email"), Qt::LeftButton);
    waitForTheAction();

    EXPECT_EQ(status().toStdString(),
              "Report " + (fs::path("Acme") / "Acme.pdf").string() + " sent to office@example.com");
    const auto messages = server().messages();
    ASSERT_EQ(messages.size(), 1u);
    const std::string& message = messages[0];
    // The blank line at the end closes the headers of the attachment, so the encoded data starts
    // right behind this text.
    const std::string disposition = "Content-Disposition: attachment; filename= Acme.pdf\r\n\r\n";
    const std::size_t body = message.find(disposition);
    ASSERT_NE(body, std::string::npos) << message.substr(0, 2000);
    const std::size_t start = body + disposition.size();
    // "\r\n--" opens the next boundary. Base64 has no '-', so the first match cannot lie inside
    // the data.
    const std::size_t end = message.find("\r\n--", start);
    QByteArray encoded = QByteArray::fromStdString(message.substr(start, end - start));
    // The encoded lines are joined before decoding, and the result is compared with the report
    // file byte for byte.
    encoded.replace("\r\n", "");
    EXPECT_EQ(QByteArray::fromBase64(encoded).toStdString(), readFile(customerFolder() / "Acme.pdf"));
}

TEST_F(WindowWithAWaitingReport, TheStatusLineCountsWaitingReportsUntilTheyAreSent) {
    EXPECT_EQ(status().toStdString(), "1 report waiting in the outbox");
    readyTheWorkingFolderReport(context_->state());
    QTest::mouseClick(button("email"), Qt::LeftButton);
    waitForTheAction();
    EXPECT_EQ(status().toStdString(),
              "Report profile.pdf sent to office@example.com, after 1 from the outbox");
    const auto messages = server().messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].find("kept while the server was away"), std::string::npos);
    EXPECT_EQ(Outbox(Outbox::userOutbox()).waiting(), 0u);
}

// A report kept for later is news, not a failure: the status line says why and what happens next, in the
// crew's words; the mail library's words go to the console only.
TEST_F(MailServerAwayWindow, AKeptReportIsANoticeThatSaysWhy) {
    readyTheWorkingFolderReport(context_->state());
    QTest::mouseClick(button("email"), Qt::LeftButton);
    waitForTheAction();
    EXPECT_EQ(status().toStdString(),
              "No connection to the mail server: the report waits and goes out with the "
              "next Send Report · 1 report waiting in the outbox");
    EXPECT_EQ(window_->statusLine()->look(), StatusLine::Look::Notice);
    EXPECT_EQ(Outbox(Outbox::userOutbox()).waiting(), 1u);
}

// Esc while the server holds its reply to the message: the transfer ends at once and the window goes on.
TEST_F(StalledMailWindow, EscapeDuringTheTransferEndsTheSendAtOnce) {
    readyTheWorkingFolderReport(context_->state());

    QTest::mouseClick(button("email"), Qt::LeftButton);
    ASSERT_TRUE(stalling->waitForEvent("DATA", 10000)) << stalling->events().size();
    QElapsedTimer clock;
    clock.start();
    QTest::keyClick(window_.get(), Qt::Key_Escape);
    waitForTheAction(5000);
    std::cout << "Esc in the mail transfer: the send ended " << clock.elapsed() << " ms after the key\n";
    EXPECT_LT(clock.elapsed(), 2000) << "the transfer ran on after the cancel";
    EXPECT_NE(status().toStdString().find("cancelled"), std::string::npos) << status().toStdString();
    EXPECT_TRUE(window_->isVisible());
    // Stopped by the operator, the report is not kept to go out with the next Send Report.
    EXPECT_EQ(Outbox(Outbox::userOutbox()).waiting(), 0u);
}

// Esc while the server has not yet greeted: nothing is sent, and nothing is kept to go out with the next
// Send Report that the operator did not ask for.
TEST_F(SilentMailWindow, EscapeBeforeTheGreetingKeepsNothingInTheOutbox) {
    readyTheWorkingFolderReport(context_->state());

    QTest::mouseClick(button("email"), Qt::LeftButton);
    ASSERT_TRUE(silent->waitForEvent("CONNECT", 10000));
    QTest::keyClick(window_.get(), Qt::Key_Escape);
    waitForTheAction(5000);
    EXPECT_NE(status().toStdString().find("cancelled"), std::string::npos) << status().toStdString();
    EXPECT_EQ(Outbox(Outbox::userOutbox()).waiting(), 0u);
}

} // namespace
} // namespace survey
