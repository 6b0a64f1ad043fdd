// What the form shows is what its actions use: Clear, Send Report's entries and outbox, and the maps' turn of
// a scan, in the real window against the loopback SMTP server.
#include <gtest/gtest.h>

#include <QTest>

#include <fstream>
#include <memory>
#include <string>

#include "end_to_end_fixture.h"
#include "mail/outbox.h"
#include "mail/smtp_peer.h"
#include "support/environment_value.h"

namespace survey {
namespace {

using testing::SmtpPeer;

// A port on which no server listens now: the one a server had until it stopped.
int freePort() {
    return SmtpPeer().port();
}

// The user's state folder (with the outbox) is a temporary one, and the mail server's port is known before
// the window starts; the server itself starts when the test says so.
struct MailServerFirst {
    MailServerFirst() = default;
    MailServerFirst(const MailServerFirst&) = delete;
    MailServerFirst& operator=(const MailServerFirst&) = delete;

    void startServer(int mailDelayMs = 0) {
        testing::PeerOptions options;
        options.password = "pass word";
        options.port = port;
        options.mailDelayMs = mailDelayMs;
        server = std::make_unique<SmtpPeer>(options);
    }

    testing::TempDir state;
    testing::EnvironmentValue stateHome{"XDG_STATE_HOME", state.path().string()};
    int port = freePort();
    std::unique_ptr<SmtpPeer> server;
};

// As MailServerFirst, with one report kept in the outbox by an earlier run.
struct ReportWaitingFirst : MailServerFirst {
    ReportWaitingFirst() {
        Outbox(Outbox::userOutbox())
            .keep(ReportMail{"crew@example.com", "office@example.com",
                             "Subject: waiting\r\n\r\nkept while the server was away\r\n"});
    }
};

std::string mailSettings(int port) {
    return std::string(settingsText) + "[mail]\nserver=localhost:" + std::to_string(port) +
           "\nca_file=" + testing::testCertificates().ca.string() + "\n";
}

template <typename First> class FormRequests : protected First, public EndToEnd {
protected:
    FormRequests() : EndToEnd(mailSettings(First::port)) {}

    void typeMailEntries() {
        type("senderAddress", "crew@example.com");
        type("passCode", "pass word");
        type("recipientAddress", "office@example.com");
    }
    void sendReport() {
        QTest::mouseClick(button("email"), Qt::LeftButton);
        waitForTheAction();
    }
    std::size_t waiting() const { return Outbox(Outbox::userOutbox()).waiting(); }
    std::size_t delivered() const { return First::server ? First::server->messages().size() : 0; }

    /// Clicks Profile Scan and returns once its four figure windows are on screen.
    void scanUntilTheMapsShow() {
        QTest::mouseClick(button("scan"), Qt::LeftButton);
        const auto allShown = [] {
            const std::vector<QWidget*> figures = openFigures();
            return figures.size() == 4 && std::all_of(figures.begin(), figures.end(),
                                                      [](QWidget* figure) { return figure->isVisible(); });
        };
        ASSERT_TRUE(QTest::qWaitFor([&] { return allShown(); }, figureWaitLimitMs));
    }
};

using CustomerWork = FormRequests<MailServerFirst>;
using AfterARestart = FormRequests<ReportWaitingFirst>;

std::string reportText(const fs::path& pdf) {
    const ToolRun text = runTool("pdftotext", {"-layout", qPath(pdf), "-"});
    EXPECT_EQ(text.exitCode, 0) << "pdftotext " << pdf;
    return text.out;
}

TEST_F(CustomerWork, ClearStartsANewCustomerWithNoneOfTheOldValues) {
    type("customerName", "Acme");
    type("surveyorName", "Dev Raman");
    type("depthRange", "300");
    type("latitude", "10.5");
    type("longitude", "20.5");
    type("locationName", "Site A");
    scanClosingFigures([] {}, [] {});
    ASSERT_TRUE(fs::is_regular_file(archive()));

    // Within one customer's work an emptied entry shows, in the entry itself, the value the next scan uses.
    field("locationName")->clear();
    EXPECT_EQ(field("locationName")->placeholderText().toStdString(), "Site A (last scan)");
    EXPECT_TRUE(field("locationName")->property("fallback").toBool());

    QTest::mouseClick(button("clear"), Qt::LeftButton);
    for (const char* entry : {"customerName", "surveyorName", "latitude", "longitude", "locationName"}) {
        EXPECT_FALSE(field(entry)->property("fallback").toBool()) << entry;
        EXPECT_EQ(field(entry)->placeholderText().indexOf(QStringLiteral("last scan")), -1)
            << entry << ": " << field(entry)->placeholderText().toStdString();
    }
    // The built-in place name the next scan prints in the report's titles is named before it is used.
    EXPECT_EQ(field("locationName")->placeholderText().toStdString(), "Zazer (default)");

    type("customerName", "Beta");
    type("depthRange", "300");
    scanClosingFigures([] {}, [] {});
    const std::string report = reportText(dir_.path() / "Beta" / "Beta.pdf");
    for (const char* old : {"Site A", "Dev Raman", "10.5", "20.5", "Acme"})
        EXPECT_EQ(report.find(old), std::string::npos) << old << " from the last customer in Beta's report";
    EXPECT_NE(report.find("12.918249"), std::string::npos) << "Beta's report lacks the default latitude";
    // The finished message names what came from the defaults rather than from the form.
    EXPECT_NE(status().indexOf(QStringLiteral("Latitude 12.918249 (default)")), -1) << status().toStdString();
}

TEST_F(CustomerWork, AnEmptiedDepthRangeIsNotShownAsTheLastScansValue) {
    fillForm();
    field("depthRange")->setText(QStringLiteral("250"));
    scanClosingFigures([] {}, [] {});
    ASSERT_TRUE(fs::is_regular_file(archive())) << status().toStdString();

    // Every scan reads Depth Range itself and ends when it is empty: the entry must not promise 250.
    field("depthRange")->clear();
    EXPECT_FALSE(field("depthRange")->property("fallback").toBool());
    EXPECT_EQ(field("depthRange")->placeholderText().indexOf(QStringLiteral("250")), -1)
        << field("depthRange")->placeholderText().toStdString();
    // It is refused before the question whether to replace the files.
    QTest::mouseClick(button("scan"), Qt::LeftButton);
    waitForTheAction();
    EXPECT_EQ(replaceQuestions_, 0) << "asked to replace the files of a scan that cannot run";
    EXPECT_TRUE(status().startsWith(QStringLiteral("Profile Scan failed: Depth Range is empty")))
        << status().toStdString();
}

TEST_F(CustomerWork, SendReportUsesTheTypedSenderPassCodeAndRecipient) {
    this->startServer();
    std::ofstream("profile.pdf", std::ios::binary) << "%PDF-1.4\n";
    typeMailEntries();
    sendReport();

    EXPECT_EQ(status().toStdString(), "Report profile.pdf sent to office@example.com");
    ASSERT_EQ(delivered(), 1u);
    const std::string message = this->server->messages()[0];
    EXPECT_NE(message.find("From: crew@example.com\r\n"), std::string::npos) << message.substr(0, 600);
    EXPECT_NE(message.find("To: office@example.com\r\n"), std::string::npos) << message.substr(0, 600);
}

TEST_F(AfterARestart, SendReportDeliversTheWaitingReportWithNoReportOnDisk) {
    EXPECT_EQ(status().toStdString(), "1 report waiting in the outbox");
    this->startServer();
    typeMailEntries();
    sendReport();

    ASSERT_EQ(delivered(), 1u);
    EXPECT_NE(this->server->messages()[0].find("kept while the server was away"), std::string::npos);
    EXPECT_EQ(waiting(), 0u);
    EXPECT_NE(status().indexOf(QStringLiteral("1 waiting report")), -1) << status().toStdString();
    EXPECT_NE(status().indexOf(QStringLiteral("no report")), -1) << status().toStdString();
}

TEST_F(CustomerWork, AKeptReportIsDeliveredOnceBySendReportAgain) {
    std::ofstream("profile.pdf", std::ios::binary) << "%PDF-1.4\n";
    typeMailEntries();
    sendReport(); // nothing listens yet: the report is kept
    ASSERT_EQ(waiting(), 1u) << status().toStdString();

    this->startServer();
    sendReport();
    EXPECT_EQ(delivered(), 1u) << status().toStdString();
    EXPECT_EQ(waiting(), 0u);
    EXPECT_NE(status().indexOf(QStringLiteral("sent to office@example.com")), -1) << status().toStdString();

    // The kept copy is not queued a second time either when the server is away once more.
    this->server.reset();
    sendReport();
    sendReport();
    EXPECT_EQ(waiting(), 1u) << status().toStdString();
}

TEST_F(CustomerWork, EscapeOrCancelInTheMapsTurnClosesTheMapsAndTheArchiveIsWritten) {
    const std::vector<std::pair<const char*, std::function<void()>>> ways{
        {"Acme", [this] { QTest::keyClick(field("customerName"), Qt::Key_Escape); }},
        {"Beta", [this] { QTest::mouseClick(button("cancel"), Qt::LeftButton); }},
    };
    fillForm();
    for (const auto& [customer, closeTheMaps] : ways) {
        SCOPED_TRACE(customer);
        field("customerName")->setText(QString::fromUtf8(customer));
        scanUntilTheMapsShow();
        window_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        closeTheMaps();
        waitForTheAction();
        EXPECT_TRUE(openFigures().empty());
        const fs::path zip = dir_.path() / (std::string(customer) + ".zip");
        EXPECT_TRUE(fs::is_regular_file(zip)) << status().toStdString();
        EXPECT_EQ(runTool("unzip", {"-tq", qPath(zip)}).exitCode, 0);
        EXPECT_TRUE(status().startsWith(QStringLiteral("Profile Scan of %1 finished").arg(customer)))
            << status().toStdString();
    }
}

TEST_F(CustomerWork, SendReportStartedInTheMapsTurnIsDeliveredWhenTheMapsCloseFirst) {
    this->startServer(1500); // the mail is still on its way when the maps close
    fillForm();
    scanUntilTheMapsShow();
    QTest::mouseClick(button("email"), Qt::LeftButton);
    ASSERT_TRUE(this->server->waitForEvent("EHLO", 10000));
    for (QWidget* figure : openFigures())
        figure->close();
    waitForTheAction();

    EXPECT_TRUE(fs::is_regular_file(archive()));
    EXPECT_EQ(delivered(), 1u) << status().toStdString();
    EXPECT_EQ(status().toStdString(),
              "Report " + (fs::path("Acme") / "Acme.pdf").string() + " sent to office@example.com");
}

} // namespace
} // namespace survey
