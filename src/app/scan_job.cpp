#include "scan_job.h"

#include <any>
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

// "; not from the form: Latitude 12.918249 (default), Location Name Site A (last scan)" for the values the
// scan used that were not typed; empty when every one was.
std::string valuesNotTyped(const FormView& form, const SurveyState& used, const SurveyState& startUp) {
    struct Used {
        Entry entry;
        const char* label;
        std::optional<std::string> value;
        std::optional<std::string> start;
    };
    const std::vector<Used> values{
        {Entry::customerName, "Customer Name", used.customer, startUp.customer},
        {Entry::surveyorName, "Surveyor Name", used.surveyor, startUp.surveyor},
        {Entry::latitude, "Latitude", used.latitudeText, startUp.latitudeText},
        {Entry::longitude, "Longitude", used.longitudeText, startUp.longitudeText},
        {Entry::locationName, "Location Name", used.locationName, startUp.locationName},
    };
    std::vector<std::string> named;
    for (const Used& value : values)
        if (form.entryText(value.entry).empty() && value.value)
            named.push_back(std::string(value.label) + " " + *value.value +
                            (value.value == value.start ? " (default)" : " (last scan)"));
    if (named.empty())
        return {};
    std::string text = "; not from the form: ";
    for (std::size_t i = 0; i < named.size(); ++i)
        text += (i > 0 ? ", " : "") + named[i];
    return text;
}

ActionOutcome finishedOutcome(const SurveyState& state, const UnitLinkState* link,
                              const std::string& notTyped) {
    const CustomerFiles files =
        CustomerFiles::ofRecord(state).value_or(CustomerFiles(state.customer.value_or(std::string())));
    const std::string folder = utf8FromPath(std::filesystem::absolute(files.folder()));
    return {"Profile Scan of " + files.customer() +
                " finished: " + std::to_string(files.folderOutputNames().size()) + " files in " + folder +
                ", and the archive " + files.archiveName() + " beside it" +
                (link ? answerNote(*link) : std::string()) + notTyped,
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
    void markRefused(const std::vector<Entry>& entries) override { form_.markRefused(entries); }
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

ScanRequest scanRequest(AppContext& context) {
    return {context.state(), initialSurveyState(context.settings())};
}

const SurveyState* scanRecord(const JobEnd& end) {
    return std::any_cast<SurveyState>(&end.result);
}

ActionOutcome runScanJob(const ScanRequest& request, const ScanEquipment& equipment, FormView& form,
                         JobServices& job, std::ostream& out, bool showFigures) {
    ScanServices services = equipment.services(job.pause, out, showFigures);
    services.progress = &job.progress;
    services.onWindowThread = job.onWindowThread;
    services.warnings = &std::cerr;
    services.notices = &std::cerr;
    QuietOnceCancelled quiet(form, job.cancellation);
    SurveyState record = request.record;
    try {
        const bool ran = runProfileScan(record, quiet, services);
        job.keep(record);
        if (!ran)
            return ActionOutcome{"Profile Scan stopped: every entry of the form is empty", {}, true, {}};
    } catch (...) {
        job.keep(record);
        throw;
    }
    return finishedOutcome(record, equipment.unitLink, valuesNotTyped(form, record, request.startUp));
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
    // Once anything is written, the archive that a cancel left out is named.
    const std::string left = written.empty()
                                 ? "nothing was written"
                                 : joinedNames(written) + (written.size() == 1 ? " was" : " were") +
                                       " written, but no archive " + CustomerFiles(customer).archiveName();
    return "Profile Scan of " + customer + " cancelled " + whileDoing(lastStep) + "; " + left;
}

} // namespace survey
