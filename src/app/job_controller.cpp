/*
 * Keeps a window's running jobs in a map keyed by identity and passes their reports to the
 * window's callbacks with that identity added. start() builds a job around the callbacks from
 * reportsFor(), stores it and sets it going; end() takes it out again. An identity missing from
 * the map means the job has ended, so lookups answer with nothing instead of failing. The
 * operatorTurn flag, switched by two of the reports, decides which jobs count as working.
 */
#include "job_controller.h"

#include <iostream>

namespace survey {

JobController::JobController(Events events) : events_(std::move(events)) {}

JobController::~JobController() {
    // Each job is cancelled and its thread joined; the calls it queued die with this object.
    cancelAll();
    // All jobs were asked to stop first, so they wind down side by side while this joins them one
    // by one.
    jobs_.clear();
}

JobReports JobController::reportsFor(JobId id) {
    JobReports reports;
    reports.step = [this, id](const std::string& words) {
        if (events_.step)
            events_.step(id, words);
    };
    reports.countdown = [this, id](std::chrono::seconds left) {
        if (events_.countdown)
            events_.countdown(id, left);
    };
    // The flag changes before the window hears of it, so a handler that calls newestWorking() or
    // inOperatorTurn() already gets the new state.
    reports.operatorTurn = [this, id](const std::string& words) {
        if (auto found = jobs_.find(id); found != jobs_.end())
            found->second.operatorTurn = true;
        if (events_.operatorTurn)
            events_.operatorTurn(id, words);
    };
    reports.resumed = [this, id] {
        if (auto found = jobs_.find(id); found != jobs_.end())
            found->second.operatorTurn = false;
        if (events_.resumed)
            events_.resumed(id);
    };
    reports.warn = [this, id](const std::string& words) {
        if (events_.warn)
            events_.warn(id, words);
    };
    reports.form = [this, id](const FormRequest& request) {
        if (events_.form)
            events_.form(id, request);
    };
    reports.ended = [this, id](const JobEnd& jobEnd) { end(id, jobEnd); };
    return reports;
}

JobController::JobId JobController::start(std::string name, FormTexts form, ActionJob::Body body,
                                          CancelDescription describeCancel, Place place) {
    // Identities count up and are not reused, so a late report of an ended job cannot touch a
    // newer one.
    const JobId id = next_++;
    auto job = std::make_unique<ActionJob>(this, std::move(name), std::move(form), std::move(body),
                                           reportsFor(id), std::cerr);
    if (describeCancel)
        job->describeCancelWith(std::move(describeCancel));
    ActionJob& started = *job;
    // Stored before it starts, so its first report finds it in the map.
    jobs_.emplace(id, Running{std::move(job), false, place});
    started.start();
    return id;
}

void JobController::end(JobId id, const JobEnd& jobEnd) {
    const auto found = jobs_.find(id);
    if (found == jobs_.end())
        return;
    // Out of the running ones before the window hears of it; the thread, which has nothing left to do but
    // return, is joined after.
    std::unique_ptr<ActionJob> ended = std::move(found->second.job);
    // The job was moved out first: erasing the entry with the job inside would destroy it before
    // the window heard of its end.
    jobs_.erase(found);
    if (events_.ended)
        events_.ended(id, jobEnd);
}

void JobController::cancel(JobId id) {
    if (auto found = jobs_.find(id); found != jobs_.end())
        found->second.job->cancel();
}

void JobController::cancelAll() {
    for (auto& [id, running] : jobs_)
        running.job->cancel();
}

void JobController::cancelWorking() {
    for (auto& [id, running] : jobs_)
        if (!running.operatorTurn)
            running.job->cancel();
}

bool JobController::cancelRequested(JobId id) const {
    const auto found = jobs_.find(id);
    return found != jobs_.end() && found->second.job->cancelRequested();
}

std::string JobController::name(JobId id) const {
    const auto found = jobs_.find(id);
    return found == jobs_.end() ? std::string() : found->second.job->name();
}

std::optional<JobController::JobId> JobController::newestWorking() const {
    // Identities ascend, so the last is the newest. With job 3 beside the form and job 2 in its
    // operator's turn, job 1 is returned.
    for (auto it = jobs_.rbegin(); it != jobs_.rend(); ++it)
        if (!it->second.operatorTurn && it->second.place == Place::holdsForm)
            return it->first;
    return std::nullopt;
}

std::optional<JobController::JobId> JobController::inOperatorTurn() const {
    for (const auto& [id, running] : jobs_)
        if (running.operatorTurn)
            return id;
    return std::nullopt;
}

} // namespace survey
