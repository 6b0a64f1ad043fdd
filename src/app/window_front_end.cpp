#include "window_front_end.h"

#include <QCoreApplication>

#include <algorithm>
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
#include "survey/intake.h"

namespace survey {

namespace {

std::string withoutLeadingBlanks(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

// What an empty entry stands for: the value the scan would use, marked with where it comes from, or the
// format the entry takes. The pass code is never shown.
EntryHint entryPlaceholder(Entry entry, const SurveyState& now, const SurveyState& atStart) {
    auto kept = [](const std::optional<std::string>& value, const std::optional<std::string>& start,
                   const char* otherwise) {
        if (!value)
            return EntryHint{otherwise};
        if (value == start)
            return EntryHint{*value + " (settings)"};
        return EntryHint{*value + " (last scan)", true};
    };
    auto changed = [](const std::string& value, const std::string& start, std::string format) {
        return value == start ? EntryHint{std::move(format)} : EntryHint{value + " (last scan)", true};
    };
    switch (entry) {
    case Entry::customerName:
        return kept(now.customer, atStart.customer, "names the customer folder");
    case Entry::surveyorName:
        return kept(now.surveyor, atStart.surveyor, "printed in the report");
    case Entry::depthRange:
        // The depth step reads the entry itself on every scan: an empty one ends the scan, so no value of
        // the record stands in for it.
        return EntryHint{"whole metres, e.g. 300"};
    case Entry::latitude:
        return changed(now.latitudeText, atStart.latitudeText, "decimal degrees, e.g. 12.918249");
    case Entry::longitude:
        return changed(now.longitudeText, atStart.longitudeText, "decimal degrees, e.g. 80.194524");
    case Entry::senderAddress:
        return kept(now.sender, atStart.sender, "e.g. crew@example.com");
    case Entry::passCode:
        return now.passCode == atStart.passCode
                   ? EntryHint{now.passCode ? "kept in secrets.ini" : "the mail password"}
                   : EntryHint{"kept from the last scan", true};
    case Entry::recipientAddress:
        return kept(now.recipient, atStart.recipient, "e.g. office@example.com");
    case Entry::locationName:
        // The built-in place name goes into the report's titles as a typed one would: the entry names it.
        return changed(now.locationName, atStart.locationName,
                       withoutLeadingBlanks(atStart.locationName) + " (default)");
    }
    return {};
}

// The mail values Send Report uses: a filled From Email id, Pass Code or To Email id as typed; an empty
// one the record's value (the last scan's, or the setting).
SurveyState mailValues(SurveyState record, const FormView& form) {
    auto take = [&form](Entry entry, std::optional<std::string>& value) {
        if (std::string typed = form.entryText(entry); !typed.empty())
            value = std::move(typed);
    };
    take(Entry::senderAddress, record.sender);
    take(Entry::passCode, record.passCode);
    take(Entry::recipientAddress, record.recipient);
    return record;
}

// The report Send Report mails: that of the customer named in Customer Name when it exists, else the last
// scan's, else profile.pdf in the working folder.
std::filesystem::path reportOfTheForm(const SurveyState& record, const FormView& form) {
    if (const std::string typed = form.entryText(Entry::customerName); !typed.empty()) {
        const std::filesystem::path report = CustomerFiles(typed).report();
        std::error_code ec;
        if (std::filesystem::exists(std::filesystem::symlink_status(report, ec)))
            return report;
    }
    return reportToMail(record);
}

std::string waitingSentText(std::size_t sent) {
    return std::to_string(sent) + (sent == 1 ? " waiting report" : " waiting reports") +
           " sent from the outbox";
}

// Send Report over the record's values as they stood when it started and the form as shown then.
ActionOutcome sendReportOfTheForm(const SurveyState& record, const Settings& settings, JobServices& job) {
    const SurveyState mail = mailValues(record, job.form);
    const std::filesystem::path report = reportOfTheForm(record, job.form);
    const std::string name = utf8FromPath(report);
    const std::string to = mail.recipient.value_or(std::string());
    Outbox outbox(Outbox::userOutbox());
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(report, ec)) && outbox.waiting() > 0) {
        // Nothing to send now, but what waits goes out.
        job.progress.step("Sending the reports waiting in the outbox (connecting…)");
        const std::size_t sent = sendWaitingReports(mail, settings, outbox);
        return ActionOutcome{
            waitingSentText(sent) + "; no report found to send (no " + name + ")", {}, false, {}};
    }
    job.progress.step("Sending " + name + " to " + to + " (connecting…)");
    const SendReportOutcome outcome = sendReport(mail, settings, report, outbox);
    std::string text = "Report " + name + " sent to " + to;
    if (outcome.reportWasWaiting)
        text += " (the copy that waited in the outbox)";
    if (const std::size_t others = outcome.sentFromOutbox - (outcome.reportWasWaiting ? 1 : 0); others > 0)
        text += ", after " + std::to_string(others) + " from the outbox";
    return ActionOutcome{text, {}, false, {}};
}

// The value of a remembered entry that the record holds from the last scan; empty when it holds the
// start-up value, which the next run has anyway.
std::string lastScanValue(Entry entry, const SurveyState& now, const SurveyState& atStart) {
    const auto changed = [](const auto& value, const auto& start) {
        return value == start ? std::string() : std::string(value.value_or(std::string()));
    };
    switch (entry) {
    case Entry::surveyorName:
        return changed(now.surveyor, atStart.surveyor);
    case Entry::senderAddress:
        return changed(now.sender, atStart.sender);
    case Entry::recipientAddress:
        return changed(now.recipient, atStart.recipient);
    case Entry::locationName:
        return now.locationName == atStart.locationName ? std::string() : now.locationName;
    default:
        return {};
    }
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

std::unique_ptr<FormWindow>
createFormWindow(AppContext& context, std::ostream& out,
                 std::function<void(const QUrl&, std::function<void()>)> openUrl) {
    FormActions actions;
    // Each action starts from values: a copy of the record as it stands now and the form's texts (in the
    // job's form); a scan's record comes back with its end and is kept here, on the window thread.
    actions.scan = [&context, &out] {
        return ActionJob::Body(
            [request = scanRequest(context), equipment = context.scanEquipment(), &out](JobServices& job) {
                return runScanJob(request, equipment, job.form, job, out, true);
            });
    };
    actions.scanEnded = [&context](const JobEnd& end) {
        if (const SurveyState* record = scanRecord(end))
            context.state() = *record;
    };
    actions.describeScanCancel = [] {
        const auto started = std::filesystem::file_time_type::clock::now() - std::chrono::milliseconds(50);
        return CancelDescription([started](const JobEnd& end) {
            const SurveyState* record = scanRecord(end);
            return scanCancelledText(record ? *record : SurveyState{}, end.lastStep, started);
        });
    };
    actions.sendReport = [&context] {
        return ActionJob::Body([record = context.state(), &settings = context.settings()](JobServices& job) {
            try {
                return sendReportOfTheForm(record, settings, job);
            } catch (const ReportKept& kept) {
                // News, not a failure: the report is safe in the outbox.
                std::cerr << "Send Report: " << kept.what() << std::endl;
                return ActionOutcome{kept.notice(), {}, false, {}, true};
            }
        });
    };
    actions.startNewCustomer = [&context] { context.startNewCustomer(); };
    actions.refuseEntries = [&context](FormView& form) -> std::optional<std::string> {
        const FormTexts texts = formTexts(form);
        if (std::all_of(texts.begin(), texts.end(), [](const std::string& text) { return text.empty(); }))
            return std::nullopt;
        const std::vector<Refusal> refusals = formRefusals(form, context.state(), context.settings());
        if (refusals.empty())
            return std::nullopt;
        markRefusedEntries(form, refusals);
        return refusalText(refusals);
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
    // One rule within a run and from one run to the next: what is kept is what a scan would use, the text
    // of the entry or, for an empty one, the value the last scan of this customer took; Clear starts a new
    // customer and so forgets both.
    actions.remember = [&context, atStart = initialSurveyState(context.settings())](
                           const std::map<Entry, std::string>& texts) {
        std::map<Entry, std::string> kept = texts;
        for (auto& [entry, text] : kept)
            if (text.empty())
                text = lastScanValue(entry, context.state(), atStart);
        writeRememberedEntries(rememberedEntriesFile(), kept);
    };
    actions.sitePosition = receiverPositionWaits(context.settings(), out);
    auto window = std::make_unique<FormWindow>(std::move(actions), context.settings().mapBase);
    if (context.settings().origin == embeddedDefaultOrigin)
        window->statusLine()->say(QStringLiteral("Demonstration settings: simulated unit"),
                                  StatusLine::Look::Working);
    return window;
}

} // namespace survey
