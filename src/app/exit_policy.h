// How a run ends: the exit statuses of the program and the one place where
// a failure of the core is reported.
#pragma once

#include "core/error.h"
#include "display/display.h"

namespace kelvane {

// Exit statuses of the program.
constexpr int exit_success = 0;  // the run completed (or the user declined kelmesh)
constexpr int exit_failure = 1;  // a failure message, the Esc abort, kelmesh not found
constexpr int exit_usage = 2;    // too few arguments: the usage text

// Reports a failure as the program has always shown it: display back on the
// text screen (except for the refusals before the run, which leave the
// screen as it is), the run's unfinished files removed, the error's text on
// standard output (and on standard error when standard output takes no
// text), its note on standard error; a run the user stopped says so on
// standard error. Returns the exit status.
int report_failure(const Error& error, Display& display);

// The status after the program's text has been flushed: status itself, or
// exit_failure with a message on standard error when standard output did not
// take all of the text (a full disk, a closed pipe).
int check_standard_output(int status);

}  // namespace kelvane
