/*
 * Turns SIGINT and SIGTERM into a job's cancel() outside the signal handler: the handler writes to
 * a pipe, a socket notifier wakes the event loop, and its callback records the first signal and
 * cancels the current job. The pipe is shared by the whole process, so one instance may live at a
 * time.
 */
#include "cancel_signals.h"

#include <QSocketNotifier>

#include <atomic>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

#include "app/action_job.h"

namespace survey {

namespace {

// The handler only writes the signal's number into a pipe; the event loop reads it on its own thread.
int signalPipe[2] = {-1, -1};

extern "C" void noteSignal(int number) {
    const unsigned char byte = static_cast<unsigned char>(number);
    // The handler can land between a failed call and the check of its errno, so the write must
    // leave errno as it was.
    const int saved = errno;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

} // namespace

struct CancelSignals::Watch {
    std::unique_ptr<QSocketNotifier> notifier;
    ActionJob* job = nullptr;
    int signal = 0;
    struct sigaction oldInterrupt {};
    struct sigaction oldTerminate {};
};

CancelSignals::CancelSignals() : watch_(std::make_unique<Watch>()) {
    // Non-blocking at both ends: a full pipe cannot stall the handler, and the read loop below
    // ends once the pipe is empty.
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    watch_->notifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(watch_->notifier.get(), &QSocketNotifier::activated, [watch = watch_.get()] {
        unsigned char byte = 0;
        while (::read(signalPipe[0], &byte, 1) == 1) {
            if (watch->signal == 0)
                watch->signal = byte;
            if (watch->job)
                watch->job->cancel();
        }
    });
    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, &watch_->oldInterrupt);
    ::sigaction(SIGTERM, &action, &watch_->oldTerminate);
}

CancelSignals::~CancelSignals() {
    if (!watch_->notifier)
        return;
    ::sigaction(SIGINT, &watch_->oldInterrupt, nullptr);
    ::sigaction(SIGTERM, &watch_->oldTerminate, nullptr);
    // The old handlers are back and the notifier is gone before the descriptors they used are
    // closed.
    watch_->notifier.reset();
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

void CancelSignals::cancelOnSignal(ActionJob& job) const {
    watch_->job = &job;
}

int CancelSignals::exitStatus() const {
    return watch_->signal == 0 ? 1 : 128 + watch_->signal;
}

} // namespace survey
