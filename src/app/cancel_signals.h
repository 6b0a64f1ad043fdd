#pragma once

#include <memory>

namespace survey {

class ActionJob;

/// While it lives, an interrupt (SIGINT, Ctrl+C) or a termination request (SIGTERM) cancels the job handed
/// to cancelOnSignal instead of ending the process at once, so that the job leaves the disk as a failure
/// would. Needs the application's event loop on the constructing thread.
class CancelSignals {
public:
    CancelSignals();
    ~CancelSignals();
    CancelSignals(const CancelSignals&) = delete;
    CancelSignals& operator=(const CancelSignals&) = delete;

    /// The job a signal cancels from now on.
    void cancelOnSignal(ActionJob& job) const;
    /// The exit status after a cancel by signal: 130 for an interrupt, 143 for a termination request; 1
    /// when no signal came.
    int exitStatus() const;

private:
    struct Watch;
    std::unique_ptr<Watch> watch_;
};

} // namespace survey
