#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <vector>

#include "core/file_system.h"
#include "mail/report_message.h"

namespace survey {

/// The folder of report mails that could not go out yet, private to the user. Each waits in a file of its
/// own, named in the order kept ("report-000001.mail", ...), holding the envelope and the message as they
/// go to the server: "MAIL FROM:<sender>", "RCPT TO:<recipient>", "DATA", then the message text. No
/// credential is ever kept.
class Outbox {
public:
    /// The user's outbox: survey-form/outbox in the user's state folder (see userStateRoot).
    static std::filesystem::path userOutbox();

    explicit Outbox(std::filesystem::path folder) : folder_(std::move(folder)) {}

    const std::filesystem::path& folder() const { return folder_; }
    /// How many reports wait; 0 when the folder does not exist yet.
    std::size_t waiting() const;
    /// The files of the waiting reports, oldest first.
    std::vector<std::filesystem::path> waitingFiles() const;
    /// Keeps `mail` as the newest waiting report, written atomically and readable by the user only; creates
    /// the folder (owner only) when needed. Returns how many wait afterwards.
    std::size_t keep(const ReportMail& mail);
    /// The mail kept in `file`. Throws when the file is not one the outbox wrote.
    ReportMail read(const std::filesystem::path& file) const;
    /// Removes a waiting report once the server has accepted it.
    void remove(const std::filesystem::path& file);
    /// The outbox for this process alone, held while sending and keeping; nothing while another Send Report
    /// holds it.
    std::optional<ExclusiveLock> take();

private:
    void makePrivateFolder() const;

    std::filesystem::path folder_;
};

} // namespace survey
