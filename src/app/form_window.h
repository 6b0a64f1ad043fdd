#pragma once

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <vector>

#include "app/about_box.h"
#include "app/action_job.h"
#include "app/job_controller.h"
#include "app/site_position_wait.h"
#include "app/status_line.h"
#include "survey/form_view.h"

namespace survey {

/// What an empty entry shows: the value an action would use for it ("Acme (last scan)") or its format.
struct EntryHint {
    std::string text;
    bool fromLastScan = false; // the value is the last scan's: the entry shows it so that no one misses it
};

/// What the form's buttons start beyond the window itself. An action is made on the window thread when it
/// starts: the body it returns holds by value what it uses of the survey record, and reads the form's
/// texts as shown then through JobServices::form. It runs as a job on a worker thread.
struct FormActions {
    /// Profile Scan.
    std::function<ActionJob::Body()> scan;
    /// Hears, on the window thread, how a Profile Scan ended, to keep what it left in the record; not
    /// called when Clear has started a new customer since the scan started.
    std::function<void(const JobEnd& end)> scanEnded;
    /// Send Report.
    std::function<ActionJob::Body()> sendReport;
    /// What a cancelled Profile Scan says, from how it ended; empty says "Profile Scan cancelled".
    std::function<CancelDescription()> describeScanCancel;
    /// Clear: every survey value back to its start-up value, so that nothing of one customer reaches the
    /// next.
    std::function<void()> startNewCustomer;
    /// The refusal a Profile Scan would give the entries as they stand now ("3 entries cannot be used: ..."),
    /// with the refused entries marked on `form`; nothing when it would take them (or when the form is empty,
    /// which the scan itself answers). Asked before the question whether to replace earlier files.
    std::function<std::optional<std::string>(FormView& form)> refuseEntries;
    /// Asks the desktop to open an address (Geo-Location's web map, a result folder) without waiting; calls
    /// its second argument, on the window thread, when nothing took it.
    std::function<void(const QUrl&, std::function<void()>)> openUrl;
    /// The customer whose files a Profile Scan with this Customer Name entry would replace; nothing when it
    /// would replace none. The window asks before such a scan.
    std::function<std::optional<std::string>(const std::string& customerEntry)> customerWithResults;
    /// What an empty entry shows. Looked at when the form opens, after each action and after Clear.
    std::function<EntryHint(Entry entry)> placeholder;
    /// Use GNSS position: the wait for the receiver's position. Without it the form has no such button.
    SitePositionWaitFactory sitePosition;
    /// How many reports wait in the outbox (e.g. "2 reports waiting in the outbox"), or nothing when none
    /// wait; the status line says so at start-up and after each action.
    std::function<std::optional<std::string>()> waitingReports;
    /// What the About box says; without it the status row has no About button.
    std::function<AboutFacts()> about;
    /// The user guide F1 opens, a local file; nothing when it is not installed.
    std::function<std::optional<std::string>()> userGuide;
    /// The texts of Surveyor Name, From Email id, To Email id and Location Name kept from the last run; the
    /// entries start with them.
    std::map<Entry, std::string> recalled;
    /// Keeps those texts for the next run: called when an action starts, after Clear and when the form
    /// closes. Throws std::runtime_error when they cannot be kept.
    std::function<void(const std::map<Entry, std::string>&)> remember;
};

/// The operator's form: nine entries, four buttons and the error label on a fixed grid, and a status line
/// with a Cancel button (and an About button) below the grid, all inside a scroll area so that the window
/// fits a screen too small for the form. F1 opens the user guide. With a site position source, a fifth button
/// (Ctrl+G) fills Latitude and Longitude from it while the form stays live; Profile Scan is refused until
/// that wait has ended. Profile Scan and Send Report run as jobs on a worker thread: meanwhile the form keeps
/// painting, its entries and buttons are disabled, the status line names the step, and Cancel (or Esc) stops
/// the job. While a scan shows its figures the form is live again (Send Report may run then), a second
/// Profile Scan is refused until they are closed, and Cancel (or Esc) closes them: the scan goes on to its
/// archive. A request to close the form cancels the working action, closes the figures and closes when
/// every job has ended. An empty entry whose value a scan would take from the last scan shows that value
/// in a marked look.
class FormWindow final : public QWidget, public FormView {
public:
    /// `mapBase` is the web map service's scheme and host; without it Geo-Location reports a failure.
    FormWindow(FormActions actions, std::optional<std::string> mapBase, QWidget* parent = nullptr);
    ~FormWindow() override;

    std::string entryText(Entry entry) const override;
    void focusEntry(Entry entry) override;
    void showError(const std::string& message) override;
    void markRefused(const std::vector<Entry>& entries) override;

    /// Whether an action's job is running (the figures' turn of a scan and a wait for the GNSS position
    /// included).
    bool actionRunning() const { return jobs_->running(); }
    /// Asks the working action to stop; in a scan's figures' turn with nothing else working, closes the
    /// figures instead. Nothing happens when no action runs.
    void cancelAction();

    QLineEdit* entry(Entry entry) const;
    StatusLine* statusLine() const { return status_; }

    /// Starts a new customer: empties eight entries (Pass Code keeps its text), forgets the remembered ones
    /// and sets every survey value back to its start-up value.
    void clear();
    /// Opens the About box.
    void showAbout();
    /// Asks the desktop to open the user guide.
    void openUserGuide();
    /// Asks the desktop to open the web map's place search for the Location Name entry; its address when
    /// nothing opened it.
    void geoPoint();

    /// Return in an entry moves the focus to the next entry through these.
    void focusSurveyorName();
    void focusDepthRange();
    void focusLatitude();
    void focusLongitude();
    void focusSenderAddress();
    void focusPassCode();
    void focusRecipientAddress();
    void focusLocationName();

protected:
    /// Closing the form ends the program: the figure windows of a scan close with it. While an action runs
    /// on its own, the close waits until it has ended.
    void closeEvent(QCloseEvent* event) override;
    /// Return or Enter on a focused button presses it.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* addLabel(const std::string& objectName, const char* text, int row, int column);
    void addEntries();
    QPushButton* addButton(const char* objectName, const QString& text, int row, int column);

    using JobId = JobController::JobId;
    /// Starts a button's action as a job over the form's texts, with the form disabled until the job ends
    /// or hands the operator their turn; nothing while another action is working.
    std::optional<JobId> startJob(const std::string& name, const QString& firstWords, ActionJob::Body body,
                                  CancelDescription describeCancel = {});
    JobController::Events jobEvents();
    void startScan();
    void runScan();
    void startSendReport();
    void jobStep(const std::string& words);
    void jobOperatorTurn(const std::string& words);
    void jobEnded(JobId job, const JobEnd& end);
    void closeIfAsked();
    void closeFigures();
    void showOutcome(const std::optional<std::string>& failure, const ActionOutcome& outcome,
                     const QStringList& warnings = {});
    void runOnTheSpot(const std::string& name, const std::function<ActionOutcome()>& action);
    void sayWorking(const QString& text);
    void showCountdown(std::chrono::seconds left);
    void showBusy(bool busy);
    void resetErrorLabel();
    /// Says on the status line that nothing opened `address`, and offers to copy it.
    /// Hands `url` to the desktop; when nothing takes it, the status line says `nothingOpenedText` and offers
    /// to copy `address`.
    void openAddress(const QUrl& url, const QString& nothingOpenedText, const QString& address);
    void sayNothingOpened(const QString& text, const QString& address);
    void showPlaceholders();
    void showFallback(QLineEdit* field);
    void placeFigures();
    void addStatusRow();
    void addAboutButton(QLayout& row);
    void fitScreen();
    void recallEntries();
    void rememberEntries(bool closing);
    void addPositionButton();
    void useSitePosition();
    void refuseScanDuringPositionWait();
    void sayPositionWait(const QString& text, StatusLine::Look look);

    FormActions actions_;
    std::optional<std::string> mapBase_;
    QString withWaitingReports(const QString& text) const;
    QWidget* form_ = nullptr; // the grid's widget, inside the scroll area
    QGridLayout* grid_ = nullptr;
    QLabel* error_ = nullptr;
    StatusLine* status_ = nullptr;
    QLayout* statusRow_ = nullptr; // the status line, Cancel and About, below the scrolling form
    std::array<QLineEdit*, 9> entries_{};
    std::array<QPushButton*, 4> buttons_{};
    QPushButton* gnss_ = nullptr;
    std::unique_ptr<SitePositionWait> positionWait_;
    std::optional<JobId> positionJob_; // the running wait for the site position
    QString positionWords_;            // what the position wait last put on the status line
    QPushButton* cancel_ = nullptr;
    std::unique_ptr<JobController> jobs_;
    std::optional<JobId> scanJob_;      // the running Profile Scan
    unsigned customer_ = 0;             // counts Clear: the customer whose work the form holds
    unsigned scanCustomer_ = 0;         // the customer the running scan started for
    std::optional<Entry> pendingFocus_; // a focus move asked for while the entries were disabled
    QPointer<QWidget> focusBeforeBusy_; // where the focus was when the form was disabled
    QString currentStep_;
    std::map<JobId, QStringList> warnings_; // of each running action, shown after its outcome
    std::string currentCustomer_;           // the Customer Name entry when the last scan started
    bool closeRequested_ = false;
};

/// The URL Geo-Location opens: the base, "/maps/place/" and the place text kept whole inside the path.
QUrl placeSearchUrl(const std::string& mapBase, const QString& place);

} // namespace survey
