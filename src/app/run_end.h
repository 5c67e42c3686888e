// Ending the run from anywhere: every exit of a run unwinds to the program's
// entry as a RunEnd carrying the process exit status, so that open files are
// closed and the terminal is restored by their owners on the way out.
#pragma once

#include <string>

namespace kelvane {

// Exit statuses of the program.
constexpr int exit_success = 0;  // the run completed (or the user declined kelmesh)
constexpr int exit_failure = 1;  // a failure message, the Esc abort, kelmesh not found
constexpr int exit_usage = 2;    // too few arguments: the usage text

struct RunEnd {
  int status;
};

// Ends the run with the given status. Does not return.
[[noreturn]] void end_run(int status);

// The pipeline's common failure exit: restores the text screen, prints the
// message as "\n%s\n\n" on standard output and ends the run with status 1.
[[noreturn]] void fatal_exit(const std::string& message);

// Abandons the run at the user's request (Esc): restores the text screen,
// removes the two pass work files and ends with status 1, printing nothing.
[[noreturn]] void abandon_run();

}  // namespace kelvane
