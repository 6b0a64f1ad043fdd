#pragma once

namespace survey {

/// The program: no subcommand opens the form window; `scan` runs a Profile Scan and `send-report` mails
/// profile.pdf, both without a window.
/// Returns the process exit status: 0 success, 1 a failed action, 2 a usage error.
int runProgram(int argc, char** argv);

} // namespace survey
