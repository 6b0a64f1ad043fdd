#include "cancel_signals.h"

#include <windows.h>

#include <atomic>

#include "app/action_job.h"

namespace survey {

namespace {

// The console's handler runs on a thread of its own; cancelling a job is safe from any thread.
std::atomic<ActionJob*> signalledJob{nullptr};
std::atomic<int> signalStatus{0};

BOOL WINAPI noteConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    int expected = 0;
    signalStatus.compare_exchange_strong(expected, event == CTRL_C_EVENT ? 130 : 143);
    if (ActionJob* job = signalledJob.load())
        job->cancel();
    return TRUE;
}

} // namespace

struct CancelSignals::Watch {};

CancelSignals::CancelSignals() : watch_(std::make_unique<Watch>()) {
    SetConsoleCtrlHandler(noteConsoleEvent, TRUE);
}

CancelSignals::~CancelSignals() {
    SetConsoleCtrlHandler(noteConsoleEvent, FALSE);
    signalledJob = nullptr;
}

void CancelSignals::cancelOnSignal(ActionJob& job) const {
    signalledJob = &job;
}

int CancelSignals::exitStatus() const {
    return signalStatus == 0 ? 1 : signalStatus.load();
}

} // namespace survey
