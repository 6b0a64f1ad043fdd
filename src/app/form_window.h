#pragma once

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/event_loop_pause.h"
#include "app/input_gate.h"
#include "app/site_position_wait.h"
#include "app/status_line.h"
#include "core/progress.h"
#include "survey/form_view.h"

namespace survey {

/// How an action that ended without a failure went, for the status line.
struct ActionOutcome {
    std::string text;                  // e.g. "Report sent to office@example.com"
    std::optional<std::string> folder; // a folder the status line offers to open
    bool refused = false;              // the action declined to run; shown as a failure
};

/// What the form's buttons start beyond the window itself.
struct FormActions {
    /// Profile Scan, reporting to this form, announcing its steps and waiting through `pause`.
    std::function<ActionOutcome(FormView& form, Progress& progress, Pause& pause)> scan;
    /// Send Report.
    std::function<ActionOutcome(Progress& progress)> sendReport;
    /// Asks the desktop to open an address (Geo-Location's web map, a result folder); false when nothing
    /// could be started for it.
    std::function<bool(const QUrl&)> openUrl;
    /// Use GNSS position: the wait for the receiver's position. Without it the form has no such button.
    SitePositionWaitFactory sitePosition;
    /// How many reports wait in the outbox (e.g. "2 reports waiting in the outbox"), or nothing when none
    /// wait; the status line says so at start-up and after each action.
    std::function<std::optional<std::string>()> waitingReports;
};

/// The operator's form: nine entries, four buttons and the error label on a fixed grid, and a status line
/// below the grid. With a site position source, a fifth button (Ctrl+G) fills Latitude and Longitude from
/// it while the form stays live; Profile Scan is refused until that wait has ended. While an action runs, the
/// form drops keys and clicks, shows a busy cursor and inactive buttons, and the status line names the step;
/// a request to close waits until the action has ended.
class FormWindow final : public QWidget, public FormView, public Progress {
public:
    /// `mapBase` is the web map service's scheme and host; without it Geo-Location reports a failure.
    FormWindow(FormActions actions, std::optional<std::string> mapBase, QWidget* parent = nullptr);
    ~FormWindow() override;

    std::string entryText(Entry entry) const override;
    void focusEntry(Entry entry) override;
    void showError(const std::string& message) override;

    void step(const std::string& words) override;
    void operatorTurn(const std::string& words) override;
    void warn(const std::string& words) override;

    QLineEdit* entry(Entry entry) const;
    StatusLine* statusLine() const { return status_; }

    /// Empties seven entries; From Email id and Pass Code keep their text.
    void clear();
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

    /// Runs a button's action with the gate closed, then shows its outcome in the status line.
    void runOperatorAction(const std::string& name, const QString& firstWords,
                           const std::function<ActionOutcome()>& action);
    void sayWorking(const QString& text);
    void showCountdown(std::chrono::seconds left);
    void showBusy(bool busy);
    void placeFigures();
    void addPositionButton();
    void useSitePosition();
    void refuseScanDuringPositionWait();
    void sayPositionWait(const QString& text, StatusLine::Look look);

    FormActions actions_;
    std::optional<std::string> mapBase_;
    QString withWaitingReports(const QString& text) const;
    QGridLayout* grid_ = nullptr;
    QLabel* error_ = nullptr;
    StatusLine* status_ = nullptr;
    std::array<QLineEdit*, 9> entries_{};
    std::array<QPushButton*, 4> buttons_{};
    QPushButton* gnss_ = nullptr;
    std::unique_ptr<SitePositionWait> positionWait_;
    QString positionWords_; // what the position wait last put on the status line
    InputGate* gate_ = nullptr;
    EventLoopPause pause_;
    QString currentStep_;
    QStringList warnings_; // of the running action, shown after its outcome
    bool closeRequested_ = false;
};

/// The URL Geo-Location opens: the base, "/maps/place/" and the place text kept whole inside the path.
QUrl placeSearchUrl(const std::string& mapBase, const QString& place);

} // namespace survey
