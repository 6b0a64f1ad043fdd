/*
 * Runs an action's body on a worker thread and carries what it reports to the thread of `home` as
 * queued calls. Steps, warnings and countdowns are sent without waiting, while work that needs
 * widgets goes through a shared WindowCall that blocks the worker until the work has run or a
 * cancel withdraws it. The cancellation object is shared by both threads and is also what wakes
 * the waiting worker. The job's end is queued last, after the body has finished.
 */
#include "action_job.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QWidget>

#include <atomic>
#include <exception>

#include "app/action_boundary.h"
#include "app/form_snapshot.h"
#include "maps/figure_registry.h"

namespace survey {

namespace {

// A piece of work handed to the window thread. The worker may give it up while it is still queued (the job
// was cancelled); once the window thread has begun it, the worker waits for its end.
struct WindowCall {
    // Both ways out of `queued` are compare-exchanges, so either the window thread gets `running`
    // or the worker gets `abandoned`, never both.
    enum State { queued, running, done, abandoned };
    std::function<void()> work;
    std::atomic<State> state{queued};
    // Written before `done` is stored and read by the worker only after it has seen `done`, so it
    // needs no lock.
    std::exception_ptr failure;

    void finish() {
        state = done;
        state.notify_all();
    }
    void awaitEnd() const {
        for (State now = state.load(); now != done; now = state.load())
            state.wait(now);
    }
};

} // namespace

ActionJob::ActionJob(QObject* home, std::string name, FormTexts form, Body body, JobReports reports,
                     std::ostream& console)
    : home_(home), name_(std::move(name)), body_(std::move(body)), reports_(std::move(reports)),
      console_(console), cancellation_(std::make_shared<Cancellation>()),
      pause_(*cancellation_,
             [this](std::chrono::seconds left) {
                 // The handler is copied into the call, here and in the other reports, because the
                 // call may run after the job is destroyed.
                 report([countdown = reports_.countdown, left] {
                     if (countdown)
                         countdown(left);
                 });
             }),
      form_(std::make_unique<FormSnapshot>(std::move(form), [this](FormSnapshot::Request request) {
          report([toForm = reports_.form, request = std::move(request)] {
              if (toForm)
                  toForm(request);
          });
      })) {}

ActionJob::~ActionJob() {
    // Cancelling first lets a worker that waits for the window thread give up its queued call;
    // joining without it could block for ever when the destructor runs on that thread.
    cancellation_->cancel();
    if (thread_.joinable())
        thread_.join();
}

void ActionJob::start() {
    thread_ = std::thread([this] { run(); });
}

void ActionJob::cancel() {
    cancellation_->cancel();
}

void ActionJob::report(std::function<void()> call) {
    QMetaObject::invokeMethod(home_, std::move(call), Qt::QueuedConnection);
}

void ActionJob::run() {
    const CancellationScope scope(*cancellation_);
    JobServices services{*this,
                         pause_,
                         *cancellation_,
                         *form_,
                         [this](const std::function<void()>& work) { onWindowThread(work); },
                         [this](std::any result) { kept_ = std::move(result); }};
    JobEnd end;
    const std::optional<std::string> failure = runActionReporting(
        name_,
        [&] {
            try {
                // A body that returns normally despite a late cancel keeps its outcome, and
                // `cancelled` stays false.
                end.outcome = body_(services);
            } catch (...) {
                // Whatever a cancel made fail (an aborted transfer, say) ends the action as cancelled.
                if (!cancellation_->cancelled())
                    throw;
                end.cancelled = true;
            }
        },
        console_);
    end.failure = failure;
    end.lastStep = lastStep_;
    end.result = std::move(kept_);
    // The cancel is described where the end is heard, from what the job handed over.
    report(
        [ended = reports_.ended, describe = describeCancel_, name = name_, end = std::move(end)]() mutable {
            if (end.cancelled)
                end.cancelText = describe ? describe(end) : name + " cancelled";
            if (ended)
                ended(end);
        });
}

void ActionJob::step(const std::string& words) {
    // Checked before `lastStep_` changes, so a cancelled job still names the step it was in, not
    // the one it never began.
    cancellation_->stopIfCancelled();
    lastStep_ = words;
    report([step = reports_.step, words] {
        if (step)
            step(words);
    });
}

void ActionJob::warn(const std::string& words) {
    report([warn = reports_.warn, words] {
        if (warn)
            warn(words);
    });
}

void ActionJob::operatorTurn(const std::string& words) {
    cancellation_->stopIfCancelled();
    lastStep_ = words;
    // Shared with the callback, which can still be called after a cancel has ended this function.
    auto closed = std::make_shared<std::atomic<bool>>(false);
    onWindowThread([&] {
        if (reports_.operatorTurn)
            reports_.operatorTurn(words);
        showProfileMaps([closed, cancellation = cancellation_] {
            *closed = true;
            cancellation->wake();
        });
    });
    if (cancellation_->waitUntil([&] { return closed->load(); })) {
        report([] {
            for (QWidget* figure : openFigures())
                figure->close();
        });
        throw ActionCancelled();
    }
    report([resumed = reports_.resumed] {
        if (resumed)
            resumed();
    });
}

void ActionJob::onWindowThread(const std::function<void()>& work) {
    cancellation_->stopIfCancelled();
    auto call = std::make_shared<WindowCall>();
    call->work = work;
    std::shared_ptr<Cancellation> cancellation = cancellation_;
    report([call, cancellation] {
        auto expected = WindowCall::queued;
        // An abandoned call must not touch `work`: it may refer to locals of a worker function
        // that has already returned.
        if (!call->state.compare_exchange_strong(expected, WindowCall::running))
            return;
        try {
            call->work();
        } catch (...) {
            // Kept for the worker to rethrow, so that it does not escape into the event loop.
            call->failure = std::current_exception();
        }
        // `finish` releases a worker in `awaitEnd`, `wake` one still in `waitUntil`; the state
        // must be `done` before the wake.
        call->finish();
        cancellation->wake();
    });
    if (cancellation_->waitUntil([&] { return call->state == WindowCall::done; })) {
        auto expected = WindowCall::queued;
        if (call->state.compare_exchange_strong(expected, WindowCall::abandoned))
            throw ActionCancelled();
        // Begun on the window thread: it finishes there, and the stop comes after it.
        call->awaitEnd();
    }
    if (call->failure)
        std::rethrow_exception(call->failure);
}

JobEnd runJobToEnd(const std::string& name, ActionJob::Body body, std::ostream& console,
                   const std::function<void(ActionJob&)>& prepare) {
    // Declared before the job so that it is destroyed after it, as the job queues its calls to it.
    QObject home;
    JobEnd result;
    JobReports reports;
    reports.ended = [&result](const JobEnd& end) {
        result = end;
        QCoreApplication::quit();
    };
    ActionJob job(&home, name, FormTexts{}, std::move(body), std::move(reports), console);
    if (prepare)
        prepare(job);
    job.start();
    QCoreApplication::exec();
    return result;
}

} // namespace survey
