#pragma once

#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/action_job.h"

namespace survey {

/// The jobs of one window, each known by its identity from start to end. Every report a job makes names
/// that job; a job's end removes that job and no other; destroying the controller cancels every job that
/// still runs and waits for its thread, so no job outlives the window it reports to. The jobs' queued
/// calls go to the controller on the window thread; a worker holds no reference to the window.
class JobController final : public QObject {
public:
    using JobId = std::uint64_t;

    /// What the window hears of its jobs, on its own thread.
    struct Events {
        std::function<void(JobId job, const std::string& words)> step;
        std::function<void(JobId job, std::chrono::seconds left)> countdown;
        std::function<void(JobId job, const std::string& words)> operatorTurn; // the figures are to show
        std::function<void(JobId job)> resumed; // the operator's turn is over; the job goes on
        std::function<void(JobId job, const std::string& words)> warn;
        std::function<void(JobId job, const FormRequest& request)> form;
        /// The job has ended and is no longer among the running ones.
        std::function<void(JobId job, const JobEnd& end)> ended;
    };

    explicit JobController(Events events);
    /// Cancels the jobs that still run and waits for their threads.
    ~JobController() override;
    JobController(const JobController&) = delete;
    JobController& operator=(const JobController&) = delete;

    /// Where a job stands to the form: a button's action holds the form while it works; a wait that the
    /// operator may type beside (the GNSS position) leaves the form live and is never the working job.
    enum class Place { holdsForm, besideForm };

    /// Starts `body` as the job `name` over the form's texts `form`; returns its identity.
    JobId start(std::string name, FormTexts form, ActionJob::Body body, CancelDescription describeCancel = {},
                Place place = Place::holdsForm);
    /// Asks the job to stop; nothing happens when it has ended.
    void cancel(JobId job);
    /// Asks every running job to stop.
    void cancelAll();
    /// Asks every job that is working, not waiting in its operator's turn, to stop; a job beside the form
    /// included.
    void cancelWorking();
    /// Whether cancel has been asked of the job.
    bool cancelRequested(JobId job) const;
    /// The job's action name ("Profile Scan"); empty once it has ended.
    std::string name(JobId job) const;

    /// Whether any job runs, one in its operator's turn included.
    bool running() const { return !jobs_.empty(); }
    /// The newest job that holds the form and is working, not waiting for the operator; nothing when none
    /// is.
    std::optional<JobId> newestWorking() const;
    /// The job that waits for the operator to close its figures; nothing when none does.
    std::optional<JobId> inOperatorTurn() const;

private:
    struct Running {
        std::unique_ptr<ActionJob> job;
        bool operatorTurn = false;
        Place place = Place::holdsForm;
    };
    JobReports reportsFor(JobId job);
    void end(JobId job, const JobEnd& end);

    Events events_;
    std::map<JobId, Running> jobs_;
    JobId next_ = 1;
};

} // namespace survey
