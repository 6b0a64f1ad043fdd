#include "scan_job.h"

#include <iostream>
#include <system_error>
#include <vector>

#include "core/utf8_path.h"
#include "scan/scan_sequence.h"
#include "scan/unit_link.h"
#include "survey/customer_files.h"

namespace survey {

namespace {

// With a wait that ends at the unit's answer, the crew sees how long the unit took, after the steps that
// followed it have come and gone.
std::string answerNote(const UnitLinkState& link) {
    return link.answeredAfter ? "; " + unitAnsweredText(*link.answeredAfter) : std::string();
}

ActionOutcome finishedOutcome(const SurveyState& state, const UnitLinkState& link) {
    const CustomerFiles files =
        CustomerFiles::ofRecord(state).value_or(CustomerFiles(state.customer.value_or(std::string())));
    const std::string folder = utf8FromPath(std::filesystem::absolute(files.folder()));
    return {"Profile Scan of " + files.customer() +
                " finished: " + std::to_string(files.folderOutputNames().size()) + " files in " + folder +
                ", and the archive " + files.archiveName() + " beside it" + answerNote(link),
            folder, false, folder + "/" + files.reportName()};
}

// The form as the scan sees it while it may be cancelled: a message that comes after the cancel is the
// cancel's doing (an aborted probe reads as a failed one) and is not shown.
class QuietOnceCancelled final : public FormView {
public:
    QuietOnceCancelled(FormView& form, const Cancellation& cancellation)
        : form_(form), cancellation_(cancellation) {}
    std::string entryText(Entry entry) const override { return form_.entryText(entry); }
    void focusEntry(Entry entry) override { form_.focusEntry(entry); }
    void showError(const std::string& message) override {
        if (!cancellation_.cancelled())
            form_.showError(message);
    }

private:
    FormView& form_;
    const Cancellation& cancellation_;
};

// "Waiting for the unit" reads "while waiting for the unit"; the figures' turn reads as what it was.
std::string whileDoing(const std::string& step) {
    if (step.empty())
        return "before its first step";
    if (step.rfind("Close the map windows", 0) == 0)
        return "while the maps were shown";
    std::string words = step;
    const std::string ellipsis = "…";
    if (words.size() >= ellipsis.size() &&
        words.compare(words.size() - ellipsis.size(), std::string::npos, ellipsis) == 0)
        words.erase(words.size() - ellipsis.size());
    if (!words.empty() && words[0] >= 'A' && words[0] <= 'Z')
        words[0] = static_cast<char>(words[0] - 'A' + 'a');
    return "while " + words;
}

std::string joinedNames(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            text += i + 1 == names.size() ? " and " : ", ";
        text += names[i];
    }
    return text;
}

} // namespace

ActionOutcome runScanJob(AppContext& context, FormView& form, JobServices& job, std::ostream& out,
                         bool showFigures) {
    ScanServices services = context.scanServices(out, showFigures, job.pause);
    services.progress = &job.progress;
    services.onWindowThread = job.onWindowThread;
    services.warnings = &std::cerr;
    services.notices = &std::cerr;
    QuietOnceCancelled quiet(form, job.cancellation);
    if (!runProfileScan(context.state(), quiet, services))
        return ActionOutcome{"Profile Scan stopped: every entry of the form is empty", {}, true, {}};
    return finishedOutcome(context.state(), context.unitLink());
}

std::string scanCancelledText(const SurveyState& state, const std::string& lastStep,
                              std::filesystem::file_time_type started) {
    const std::string customer = state.customer.value_or(std::string());
    std::vector<std::string> written;
    if (state.customerFolder) {
        const CustomerFiles files = CustomerFiles::ofRecord(state).value_or(CustomerFiles(customer));
        for (const std::string& name : files.folderOutputNames()) {
            std::error_code ec;
            const auto changed = std::filesystem::last_write_time(files.inFolder(name), ec);
            if (!ec && changed >= started)
                written.push_back(name);
        }
    }
    const std::string left =
        written.empty() ? "nothing was written"
                        : joinedNames(written) + (written.size() == 1 ? " was" : " were") + " written";
    return "Profile Scan of " + customer + " cancelled " + whileDoing(lastStep) + "; " + left;
}

} // namespace survey
