#include "window_front_end.h"

#include <QCoreApplication>

#include <chrono>
#include <filesystem>
#include <iostream>

#include "app/about_box.h"
#include "app/remembered_entries.h"
#include "app/scan_job.h"
#include "app/site_position.h"
#include "core/utf8_path.h"
#include "mail/report_mail.h"
#include "mail/report_sending.h"
#include "survey/customer_files.h"

namespace survey {

namespace {

// What an empty entry stands for: the value the scan would use, marked with where it comes from, or the
// format the entry takes. The pass code is never shown.
std::string entryPlaceholder(Entry entry, const SurveyState& now, const SurveyState& atStart) {
    auto kept = [](const std::optional<std::string>& value, const std::optional<std::string>& start,
                   const char* otherwise) {
        if (!value)
            return std::string(otherwise);
        return *value + (value == start ? " (settings)" : " (last scan)");
    };
    auto changed = [](const std::string& value, const std::string& start, const char* format) {
        return value == start ? std::string(format) : value + " (last scan)";
    };
    switch (entry) {
    case Entry::customerName:
        return kept(now.customer, atStart.customer, "names the customer folder");
    case Entry::surveyorName:
        return kept(now.surveyor, atStart.surveyor, "printed in the report");
    case Entry::depthRange:
        return changed(std::to_string(now.depthRange), std::to_string(atStart.depthRange),
                       "whole metres, e.g. 300");
    case Entry::latitude:
        return changed(now.latitudeText, atStart.latitudeText, "decimal degrees, e.g. 12.918249");
    case Entry::longitude:
        return changed(now.longitudeText, atStart.longitudeText, "decimal degrees, e.g. 80.194524");
    case Entry::senderAddress:
        return kept(now.sender, atStart.sender, "e.g. crew@example.com");
    case Entry::passCode:
        return now.passCode ? "kept from the last scan or secrets.ini" : "the mail password";
    case Entry::recipientAddress:
        return kept(now.recipient, atStart.recipient, "e.g. office@example.com");
    case Entry::locationName:
        return changed(now.locationName, atStart.locationName, "place name for the report's titles");
    }
    return {};
}

// A folder that cannot be read counts as none waiting: the note is a reminder, and Send Report itself
// reports any fault of the outbox.
std::optional<std::string> waitingReportsNote() {
    try {
        if (const std::size_t waiting = Outbox(Outbox::userOutbox()).waiting(); waiting > 0)
            return waitingReportsText(waiting);
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// The copy of the user guide the package installs beside the example settings (share/survey-form under
// the installation prefix), or one beside the program where an installer puts everything in one folder.
std::optional<std::string> installedUserGuide() {
    const std::filesystem::path programFolder =
        pathFromUtf8(QCoreApplication::applicationDirPath().toStdString());
    for (const std::filesystem::path& guide :
         {programFolder.parent_path() / "share" / "survey-form" / "user-guide.md",
          programFolder / "user-guide.md"}) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(guide, ec))
            return utf8FromPath(guide);
    }
    return std::nullopt;
}

} // namespace

std::unique_ptr<FormWindow> createFormWindow(AppContext& context, std::ostream& out,
                                             std::function<bool(const QUrl&)> openUrl) {
    FormActions actions;
    actions.scan = [&context, &out](FormView& form, JobServices& job) {
        return runScanJob(context, form, job, out, true);
    };
    actions.describeScanCancel = [&context] {
        const auto started = std::filesystem::file_time_type::clock::now() - std::chrono::milliseconds(50);
        return CancelDescription([&context, started](const std::string& lastStep) {
            return scanCancelledText(context.state(), lastStep, started);
        });
    };
    actions.sendReport = [&context](JobServices& job) {
        const std::string to = context.state().recipient.value_or(std::string());
        const std::filesystem::path report = reportToMail(context.state());
        const std::string name = utf8FromPath(report);
        job.progress.step("Sending " + name + " to " + to + " (connecting…)");
        Outbox outbox(Outbox::userOutbox());
        const SendReportOutcome outcome = sendReport(context.state(), context.settings(), report, outbox);
        std::string text = "Report " + name + " sent to " + to;
        if (outcome.sentFromOutbox > 0)
            text += ", after " + std::to_string(outcome.sentFromOutbox) + " from the outbox";
        return ActionOutcome{text, {}, false, {}};
    };
    actions.customerWithResults = [&context](const std::string& typed) -> std::optional<std::string> {
        const std::string customer = typed.empty() ? context.state().customer.value_or(std::string()) : typed;
        if (customer.empty())
            return std::nullopt;
        std::error_code ec;
        const CustomerFiles files(customer);
        for (const std::filesystem::path& file : {files.dataFile(), files.report(), files.image(1)})
            if (std::filesystem::exists(file, ec))
                return customer;
        return std::nullopt;
    };
    actions.placeholder = [&context, atStart = initialSurveyState(context.settings())](Entry entry) {
        return entryPlaceholder(entry, context.state(), atStart);
    };
    actions.waitingReports = waitingReportsNote;
    actions.openUrl = std::move(openUrl);
    actions.about = [&context] {
        return AboutFacts{programVersion(), context.settings().origin, utf8FromPath(Outbox::userOutbox())};
    };
    actions.userGuide = installedUserGuide;
    actions.recalled = readRememberedEntries(rememberedEntriesFile());
    actions.remember = [](const std::map<Entry, std::string>& texts) {
        writeRememberedEntries(rememberedEntriesFile(), texts);
    };
    actions.sitePosition = receiverPositionWaits(context.settings(), out);
    auto window = std::make_unique<FormWindow>(std::move(actions), context.settings().mapBase);
    if (context.settings().origin == embeddedDefaultOrigin)
        window->statusLine()->say(QStringLiteral("Demonstration settings: simulated unit"),
                                  StatusLine::Look::Working);
    return window;
}

} // namespace survey
