// One self-overwriting progress line on standard error: phase name, lines
// done of lines total, a bar and an estimate of the time left. It is written
// only when standard error is a terminal, so redirected output never sees it.
#pragma once

#include <string>

namespace kelvane {

// The text of one progress line, at most width characters (no line end):
// "<phase>  <done>/<total> [#####.....] 1m05s left". The estimate is
// elapsed / done * (total - done); it reads "--" while nothing is done yet or
// less than a second has passed. done is clamped to 0..total.
std::string format_progress_line(const std::string& phase, long done, long total,
                                 double elapsed_seconds, int width);

// Starts a phase of total lines and draws its line. Does nothing when
// standard error is not a terminal.
void progress_line_begin(const std::string& phase, long total);

// Records lines_done; redraws at most about four times a second, and always
// when the phase is complete.
void progress_line_advance(long lines_done);

// Erases the line (the cursor is left at the start of the empty line).
void progress_line_clear();

}  // namespace kelvane
