// The send-report subcommand of the real executable against the loopback SMTP server.
#include <gtest/gtest.h>

#include <QByteArray>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "smtp_peer.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace survey {
namespace {

using testing::SmtpPeer;

using testing::ProgramRun;

ProgramRun sendReport(const std::filesystem::path& folder, const QStringList& arguments) {
    return testing::runSurveyForm(folder, QStringList{"send-report"} + arguments, folder / "no-config");
}

class SendReportCommand : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream(work_.path() / "profile.pdf", std::ios::binary) << "%PDF-1.3\n%%EOF\n";
        std::ofstream(work_.path() / "settings.ini")
            << "[unit]\nbackend=simulated\n[links]\nmap_base=https://maps.example.com\n"
               "maker_url=https://www.example.com\n[mail]\nserver=localhost:"
            << peer_.port() << "\nsender=" << SmtpPeer::user
            << "\nrecipient=desk@example.com\nca_file=" << testing::testCertificates().ca.string() << "\n";
        std::ofstream(work_.path() / "secrets.ini") << "[mail]\npassword=" << SmtpPeer::password << "\n";
        std::filesystem::permissions(work_.path() / "secrets.ini", std::filesystem::perms::owner_read |
                                                                       std::filesystem::perms::owner_write);
    }

    testing::TempDir work_;
    SmtpPeer peer_;
};

TEST_F(SendReportCommand, SendsWithConfiguredValuesAndOverrides) {
    const ProgramRun run =
        sendReport(work_.path(), {"--settings", "settings.ini", "--to", "field@example.org"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ((run.out + run.err).find(SmtpPeer::password), std::string::npos);
    const auto events = peer_.events();
    EXPECT_NE(std::find(events.begin(), events.end(), "RCPT TO:<field@example.org>"), events.end())
        << ::testing::PrintToString(events);
    ASSERT_EQ(peer_.messages().size(), 1u);
    EXPECT_NE(peer_.messages()[0].find(std::string("\r\nFrom: ") + SmtpPeer::user +
                                       "\r\nTo: field@example.org\r\n"),
              std::string::npos);
}

TEST_F(SendReportCommand, MailsTheNamedReportUnderItsOwnName) {
    std::filesystem::create_directory(work_.path() / "Acme");
    std::ofstream(work_.path() / "Acme" / "Acme.pdf", std::ios::binary) << "%PDF-1.4 Acme\n";
    std::ofstream(work_.path() / "site 4.pdf", std::ios::binary) << "%PDF-1.4 site\n";
    struct Case {
        QStringList arguments;
        std::string fileName;
        std::string bytes;
    };
    const std::vector<Case> cases{
        {{}, "profile.pdf", "%PDF-1.3\n%%EOF\n"},
        {{"--customer", "Acme"}, "Acme.pdf", "%PDF-1.4 Acme\n"},
        {{"--report", "site 4.pdf"}, "site 4.pdf", "%PDF-1.4 site\n"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.fileName);
        const ProgramRun run =
            sendReport(work_.path(), QStringList{"--settings", "settings.ini"} + c.arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        const auto messages = peer_.messages();
        ASSERT_EQ(messages.size(), i + 1);
        const std::string header = "attachment; filename= " + c.fileName + "\r\n\r\n";
        const std::size_t body = messages[i].find(header);
        ASSERT_NE(body, std::string::npos) << messages[i];
        const std::size_t start = body + header.size();
        QByteArray encoded =
            QByteArray::fromStdString(messages[i].substr(start, messages[i].find("\r\n--", start) - start));
        EXPECT_EQ(QByteArray::fromBase64(encoded.replace("\r\n", "")).toStdString(), c.bytes);
    }
}

TEST_F(SendReportCommand, FailuresExitWithTheirDescription) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> change;
        QStringList arguments;
        const char* errMentions;
    };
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
         "reports: is a folder"},
        {"secrets readable by the group",
         [](const auto& dir) {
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
    EXPECT_TRUE(peer_.events().empty()) << ::testing::PrintToString(peer_.events());
}

} // namespace
} // namespace survey
