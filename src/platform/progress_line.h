// One self-overwriting progress line on standard error: phase name, lines
// done of lines total, a bar and an estimate of the time left; at the end of
// the run the last phase as done, with the run's time. It is written only
// when standard error is a terminal, so redirected output never sees it.
#pragma once

#include <chrono>
#include <string>

namespace kelvane {

// The text of one progress line, at most width characters (no line end):
// "<phase>  <done>/<total> [#####.....] 1m05s left". The estimate is
// elapsed / done * (total - done); it reads "--" while nothing is done yet or
// less than a second has passed. done is clamped to 0..total.
std::string format_progress_line(const std::string& phase, long done, long total,
                                 double elapsed_seconds, int width);

// The last state of the line, at most width characters:
// "<phase>  <total>/<total> [##########] done; the run took 2.3s" (tenths of
// a second below a minute, then "4m05s" and "1h02m").
std::string format_finished_line(const std::string& phase, long total, double run_seconds,
                                 int width);

class ProgressLine {
 public:
  ProgressLine() = default;
  // A line still on the terminal (a run that ended early) is erased.
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // Starts a phase of total lines and draws its line. Does nothing when
  // standard error is not a terminal.
  void begin(const std::string& phase, long total);

  // Records lines_done; redraws at most about four times a second, and
  // always when the phase is complete.
  void advance(long lines_done);

  // Draws the last phase as done with the run's time and ends the line, so
  // that it stays on the terminal. False when no line was on the terminal.
  bool finish(double run_seconds);

 private:
  using Clock = std::chrono::steady_clock;

  void redraw();

  bool active_ = false;  // a line is on the terminal
  std::string phase_;
  long total_ = 0;
  long done_ = 0;
  Clock::time_point started_;
  Clock::time_point drawn_;  // time of the last redraw
};

}  // namespace kelvane
