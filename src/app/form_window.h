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
#include "app/site_position_wait.h"
#include "app/status_line.h"
#include "survey/form_view.h"

namespace survey {

/// What the form's buttons start beyond the window itself.
struct FormActions {
    /// Profile Scan over a snapshot of the form, run as a job on a worker thread.
    std::function<ActionOutcome(FormView& form, JobServices& job)> scan;
    /// Send Report, run as a job on a worker thread.
    std::function<ActionOutcome(JobServices& job)> sendReport;
    /// What a cancelled Profile Scan says, from the step it was in; empty says "Profile Scan cancelled".
    std::function<CancelDescription()> describeScanCancel;
    /// Asks the desktop to open an address (Geo-Location's web map, a result folder); false when nothing
    /// could be started for it.
    std::function<bool(const QUrl&)> openUrl;
    /// The customer whose files a Profile Scan with this Customer Name entry would replace; nothing when it
    /// would replace none. The window asks before such a scan.
    std::function<std::optional<std::string>(const std::string& customerEntry)> customerWithResults;
    /// The placeholder text of an empty entry: the value a scan would use for it ("Acme (last scan)") or
    /// its format. Looked at when the form opens and after each action.
    std::function<std::string(Entry entry)> placeholder;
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
/// the job. While a scan shows its figures the form is live again, but a second Profile Scan is refused until
/// they are closed. A request to close the form cancels the running action and closes when it has ended.
class FormWindow final : public QWidget, public FormView {
public:
    /// `mapBase` is the web map service's scheme and host; without it Geo-Location reports a failure.
    FormWindow(FormActions actions, std::optional<std::string> mapBase, QWidget* parent = nullptr);
    ~FormWindow() override;

    std::string entryText(Entry entry) const override;
    void focusEntry(Entry entry) override;
    void showError(const std::string& message) override;

    /// Whether an action's job is running (the figures' turn of a scan included).
    bool actionRunning() const { return !jobs_.empty(); }
    /// Asks the running action to stop; nothing happens when none runs.
    void cancelAction();

    QLineEdit* entry(Entry entry) const;
    StatusLine* statusLine() const { return status_; }

    /// Empties eight entries and forgets the remembered ones; Pass Code keeps its text.
    void clear();
    /// Opens the About box.
    void showAbout();
    /// Asks the desktop to open the user guide.
    void openUserGuide();
    /// Asks the desktop to open the web map's place search for the Location Name entry.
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

    /// Makes a button's action a job, not yet started, with the form disabled until the job ends or hands
    /// the operator their turn; null while another action runs.
    ActionJob* startJob(const std::string& name, const QString& firstWords, ActionJob::Body body,
                        CancelDescription describeCancel = {});
    void startScan();
    void runScan();
    void jobStep(const std::string& words);
    void jobOperatorTurn(const std::string& words);
    void jobEnded(const JobEnd& end);
    void showOutcome(const std::optional<std::string>& failure, const ActionOutcome& outcome);
    void runOnTheSpot(const std::string& name, const std::function<ActionOutcome()>& action);
    void sayWorking(const QString& text);
    void showCountdown(std::chrono::seconds left);
    void showBusy(bool busy);
    void resetErrorLabel();
    void showPlaceholders();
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
    std::array<QLineEdit*, 9> entries_{};
    std::array<QPushButton*, 4> buttons_{};
    QPushButton* gnss_ = nullptr;
    std::unique_ptr<SitePositionWait> positionWait_;
    QString positionWords_; // what the position wait last put on the status line
    QPushButton* cancel_ = nullptr;
    std::vector<std::unique_ptr<ActionJob>>
        jobs_;                          // running jobs; an action started in a scan's figure turn last
    bool operatorTurn_ = false;         // the innermost job waits for its figure windows
    std::optional<Entry> pendingFocus_; // a focus move asked for while the entries were disabled
    QPointer<QWidget> focusBeforeBusy_; // where the focus was when the form was disabled
    QString currentStep_;
    QStringList warnings_;        // of the running action, shown after its outcome
    std::string currentCustomer_; // the Customer Name entry when the last scan started
    bool closeRequested_ = false;
};

/// The URL Geo-Location opens: the base, "/maps/place/" and the place text kept whole inside the path.
QUrl placeSearchUrl(const std::string& mapBase, const QString& place);

} // namespace survey
