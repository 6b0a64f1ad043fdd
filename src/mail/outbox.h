#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/file_system.h"
#include "mail/report_mail.h"
#include "mail/report_message.h"

namespace survey {

/// A waiting report opened for sending: its envelope, read when it is opened, and its message, read from
/// the file while it goes out.
class WaitingReport final : public MessageText {
public:
    /// Opens `file` and reads its envelope. Throws EnvironmentError naming the file, without reading it,
    /// when it is larger than largestWaitingReport; and when it is not a report mail of this program.
    explicit WaitingReport(std::filesystem::path file);

    const std::filesystem::path& file() const { return file_; }
    const std::string& sender() const { return sender_; }
    const std::string& recipient() const { return recipient_; }

    std::uintmax_t size() const override { return messageSize_; }
    void restart() override;
    std::size_t read(char* buffer, std::size_t size) override;

private:
    std::filesystem::path file_;
    std::string sender_;
    std::string recipient_;
    std::uintmax_t messageStart_ = 0; // where the message begins in the file, after the envelope
    std::uintmax_t messageSize_ = 0;
    std::uintmax_t messageRead_ = 0;
    std::unique_ptr<InputFile> input_;
};

/// The largest file a waiting report can be: the envelope and the message of a report as large as
/// mail/max_attachment_mb can allow, Base64 and line breaks counted, with room for the headers.
std::uintmax_t largestWaitingReport();

/// The folder of report mails that could not go out yet, private to the user. Each waits in a file of its
/// own, named in the order kept ("report-000001.mail", ...), holding the envelope and the message as they
/// go to the server: "MAIL FROM:<sender>", "RCPT TO:<recipient>", "DATA", then the message text. No
/// credential is ever kept. A waiting report that the server refuses for good is set aside in the folder
/// "refused" beside the outbox, where nothing is sent from.
class Outbox {
public:
    /// The user's outbox: survey-form/outbox in the user's state folder (see userStateRoot).
    static std::filesystem::path userOutbox();

    explicit Outbox(std::filesystem::path folder) : folder_(std::move(folder)) {}

    const std::filesystem::path& folder() const { return folder_; }
    /// The folder beside the outbox that holds the reports the server refused for good.
    std::filesystem::path refusedFolder() const;
    /// How many reports wait; 0 when the folder does not exist yet.
    std::size_t waiting() const;
    /// The files of the waiting reports, oldest first.
    std::vector<std::filesystem::path> waitingFiles() const;
    /// Keeps `mail` as the newest waiting report, written atomically and readable by the user only; creates
    /// the folder (owner only) when needed. Returns how many wait afterwards.
    std::size_t keep(const ReportMail& mail);
    /// The report waiting in `file`, opened for sending (see WaitingReport).
    WaitingReport open(const std::filesystem::path& file) const;
    /// Removes a waiting report once the server has accepted it.
    void remove(const std::filesystem::path& file);
    /// Moves a waiting report that the server refused for good into refusedFolder (created private when
    /// needed), under its own name or, when that is taken, with "-2", "-3", ... before ".mail". Returns
    /// where it now lies.
    std::filesystem::path setAside(const std::filesystem::path& file);
    /// The outbox for this process alone, held while sending and keeping; nothing while another Send Report
    /// holds it.
    std::optional<ExclusiveLock> take();

private:
    void makePrivateFolder() const;

    std::filesystem::path folder_;
};

} // namespace survey
