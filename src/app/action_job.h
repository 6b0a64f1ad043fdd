#pragma once

#include <QObject>

#include <any>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include "core/cancellation.h"
#include "core/pause.h"
#include "core/progress.h"
#include "survey/form_view.h"

namespace survey {

/// How an action that ended without a failure went, for the status line.
struct ActionOutcome {
    std::string text;                  // e.g. "Report sent to office@example.com"
    std::optional<std::string> folder; // a folder the status line offers to open
    bool refused = false;              // the action declined to run; shown as a failure
    std::optional<std::string> report; // a report the status line offers to open
    bool notice = false;               // news rather than success, such as a report kept for later
};

/// What an action's body gets from the job that runs it. None of it is the window or the survey record.
struct JobServices {
    Progress& progress;         // announces steps; the operator's turn shows the figures and waits for them
    Pause& pause;               // waits that end at once when the action is cancelled
    Cancellation& cancellation; // looked at by the body where it may stop
    /// The form as it was shown when the job started: its texts, read on the job's thread; focus moves
    /// and messages go to the window on its own thread.
    FormView& form;
    /// Runs `work` on the thread that owns the windows and returns when it has run, passing on what it
    /// throws. The work runs there: it must hold values, not references to the job's own data that the
    /// window could outlive.
    std::function<void(const std::function<void()>& work)> onWindowThread;
    /// Keeps what the job leaves for its front end (a scan's record), handed over with its end, also when
    /// the body fails or is cancelled afterwards.
    std::function<void(std::any result)> keep;
};

/// How a job ended: with an outcome, a failure line, or cancelled by the operator.
struct JobEnd {
    std::optional<ActionOutcome> outcome;
    std::optional<std::string> failure; // "Profile Scan failed: …"
    bool cancelled = false;
    std::string cancelText; // what a cancel left, in the operator's words
    std::string lastStep;   // the step that was running when the job ended
    std::any result;        // what the body kept (JobServices::keep); empty when it kept nothing
};

/// Describes what a cancel left, from the job's end (its last step and what it kept). Called on the
/// thread that hears of the end.
using CancelDescription = std::function<std::string(const JobEnd& end)>;

/// A job's request to the form (a focus move, a message), carried out on the window thread.
using FormRequest = std::function<void(FormView& form)>;

/// What a job tells the thread that owns the windows, each through a queued call to that thread.
struct JobReports {
    std::function<void(const std::string& words)> step;       // a step began
    std::function<void(std::chrono::seconds left)> countdown; // the step's wait counts down
    /// The figures are about to show: the front end places them. The form stays live until `resumed`.
    std::function<void(const std::string& words)> operatorTurn;
    std::function<void()> resumed;                        // the operator's turn is over; the job goes on
    std::function<void(const std::string& words)> warn;   // a problem that does not end the action
    std::function<void(const FormRequest& request)> form; // the body moved the focus or showed a message
    std::function<void(const JobEnd& end)> ended;         // the job has ended; it may be destroyed now
};

/// One operator action (Profile Scan, Send Report) on a worker thread of its own. The thread that owns
/// the windows starts it, may cancel it, and hears of its steps and its end through `reports`, each a
/// queued call to `home`; what needs widgets the job asks of that thread and waits for. The body starts
/// from values (the form's texts, what it copied of the record) and ends with an outcome. A failure is
/// written to `console` as one line, as every action's failure is.
class ActionJob final : private Progress {
public:
    using Body = std::function<ActionOutcome(JobServices& services)>;

    /// `home` is an object of the window thread that outlives the job: the job's calls are queued to it.
    /// `form` holds the entries' texts as shown when the job is made.
    ActionJob(QObject* home, std::string name, FormTexts form, Body body, JobReports reports,
              std::ostream& console);
    /// Cancels the job if it still runs and waits for its thread.
    ~ActionJob() override;
    ActionJob(const ActionJob&) = delete;
    ActionJob& operator=(const ActionJob&) = delete;

    /// How the end of a cancelled job reads; by default the action's name and " cancelled". Set before start.
    /// Called on the window thread.
    void describeCancelWith(CancelDescription describe) { describeCancel_ = std::move(describe); }
    /// Starts the worker thread.
    void start();
    /// Asks the job to stop at its next point where it may: at once in a wait or in the operator's turn,
    /// within a fraction of a second in a network transfer, after the file in hand while files are written.
    void cancel();
    /// Whether cancel has been asked.
    bool cancelRequested() const { return cancellation_->cancelled(); }
    /// The action's name ("Profile Scan").
    const std::string& name() const { return name_; }

private:
    void run();
    void step(const std::string& words) override;
    void operatorTurn(const std::string& words) override;
    void warn(const std::string& words) override;
    void onWindowThread(const std::function<void()>& work);
    void report(std::function<void()> call);

    QObject* home_;
    std::string name_;
    Body body_;
    JobReports reports_;
    std::ostream& console_;
    std::shared_ptr<Cancellation> cancellation_;
    CancellablePause pause_;
    CancelDescription describeCancel_;
    std::string lastStep_; // touched by the worker only
    std::any kept_;        // touched by the worker only
    std::unique_ptr<FormView> form_;
    std::thread thread_;
};

/// Runs an action as a job while the calling thread, the one that owns the application object, runs the
/// application's event loop for the job's window-thread calls; returns when the job has ended. `prepare` is
/// called with the job before it starts (to describe a cancel, to cancel it on a signal). The job's form
/// has empty texts and ignores focus moves and messages: the body brings its own. For the command line.
JobEnd runJobToEnd(const std::string& name, ActionJob::Body body, std::ostream& console,
                   const std::function<void(ActionJob&)>& prepare = {});

} // namespace survey
