// Send Report in the real window after a Profile Scan, against the loopback SMTP server.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QTest>

#include <string>

#include "end_to_end_fixture.h"
#include "mail/smtp_peer.h"

namespace survey {
namespace {

using testing::SmtpPeer;

// The server must listen before the window's settings can name it.
struct PeerFirst {
    SmtpPeer peer{[] {
        testing::PeerOptions options;
        options.password = "pass word"; // what fillForm types as the Pass Code
        return options;
    }()};
};

std::string mailSettings(const SmtpPeer& peer) {
    return std::string(settingsText) + "[mail]\nserver=localhost:" + std::to_string(peer.port()) +
           "\nca_file=" + testing::testCertificates().ca.string() + "\n";
}

class SendReportWindow : private PeerFirst, public EndToEnd {
protected:
    SendReportWindow() : EndToEnd(mailSettings(PeerFirst::peer)) {}
    SmtpPeer& server() { return PeerFirst::peer; }
};

TEST_F(SendReportWindow, MailsTheReportTheScanJustWrote) {
    fillForm();
    scanClosingFigures([] {}, [] {});
    ASSERT_TRUE(fs::is_regular_file(customerFolder() / "Acme.pdf"));

    QTest::mouseClick(button("email"), Qt::LeftButton);

    EXPECT_EQ(status().toStdString(),
              "Report " + (fs::path("Acme") / "Acme.pdf").string() + " sent to office@example.com");
    const auto messages = server().messages();
    ASSERT_EQ(messages.size(), 1u);
    const std::string& message = messages[0];
    const std::string disposition = "Content-Disposition: attachment; filename= Acme.pdf\r\n\r\n";
    const std::size_t body = message.find(disposition);
    ASSERT_NE(body, std::string::npos) << message.substr(0, 2000);
    const std::size_t start = body + disposition.size();
    const std::size_t end = message.find("\r\n--", start);
    QByteArray encoded = QByteArray::fromStdString(message.substr(start, end - start));
    encoded.replace("\r\n", "");
    EXPECT_EQ(QByteArray::fromBase64(encoded).toStdString(), readFile(customerFolder() / "Acme.pdf"));
}

} // namespace
} // namespace survey
