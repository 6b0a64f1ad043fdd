// Form actions for window tests, from plain functions of the job's form and services.
#pragma once

#include <functional>
#include <utility>

#include "app/form_window.h"

namespace survey::testing {

/// A Profile Scan (or any action that reads the form) whose body calls `body` with the job's form.
template <typename Body> std::function<ActionJob::Body()> formJob(Body body) {
    return [body] { return ActionJob::Body([body](JobServices& job) { return body(job.form, job); }); };
}

/// An action whose body calls `body` with the job's services only.
template <typename Body> std::function<ActionJob::Body()> plainJob(Body body) {
    return [body] { return ActionJob::Body(body); };
}

} // namespace survey::testing
