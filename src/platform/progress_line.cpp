/*
 * Formats and draws a progress line that overwrites itself on standard error. The two format
 * functions build the text through compose_line without touching the terminal; ProgressLine keeps
 * the phase state and writes the result. begin comes first, since advance and finish do nothing
 * until it has set active_, and a later begin reuses the same terminal line.
 */
#include "platform/progress_line.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>

namespace kelvane {

namespace {

constexpr auto redraw_interval = std::chrono::milliseconds(250);
constexpr int minimum_bar = 10;

int terminal_width() {
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

// Rounds to whole seconds before choosing the units, so 59.6 gives "1m00s" and not "60s". From an
// hour on the seconds are dropped: 3725 gives "1h02m".
std::string format_duration(double seconds) {
  const long s = std::lround(seconds);
  char text[32];
  if (s >= 3600) {
    std::snprintf(text, sizeof text, "%ldh%02ldm", s / 3600, s / 60 % 60);
  } else if (s >= 60) {
    std::snprintf(text, sizeof text, "%ldm%02lds", s / 60, s % 60);
  } else {
    std::snprintf(text, sizeof text, "%lds", s);
  }
  return text;
}

// "<phase>  <done>/<total> [" + bar + tail, the bar as wide as width leaves
// room for (at least minimum_bar), the whole cut to width.
std::string compose_line(const std::string& phase, long done, long total, const std::string& tail,
                         int width) {
  char count[64];
  std::snprintf(count, sizeof count, "%ld/%ld", done, total);
  const std::string head = phase + "  " + count + " [";
  // With width 79, phase "Grid", 50/200 and tail "] 30s left", head takes 14 columns and tail 10,
  // which leaves a bar of 55.
  int bar = width - static_cast<int>(head.size() + tail.size());
  if (bar < minimum_bar) bar = minimum_bar;
  // Needs done within 0..total, as both callers ensure: a larger done would make bar - filled
  // negative. For 50/200 and a bar of 55 this gives 13. A total of 0 leaves the bar unfilled.
  const int filled = total > 0 ? static_cast<int>(static_cast<double>(bar) * done / total) : 0;
  std::string line = head + std::string(filled, '#') + std::string(bar - filled, '.') + tail;
  if (width > 0 && static_cast<int>(line.size()) > width) line.resize(width);
  return line;
}

// One column short of the terminal, so the cursor never wraps to a new line.
int line_width() {
  return terminal_width() - 1;
}

}  // namespace

std::string format_progress_line(const std::string& phase, long done, long total,
                                 double elapsed_seconds, int width) {
  if (total < 0) total = 0;
  if (done < 0) done = 0;
  if (done > total) done = total;
  // Assumes the remaining lines take as long on average as those done: 50 of 200 in 10 s gives 10
  // / 50 * 150, "30s left".
  const std::string left = done > 0 && elapsed_seconds >= 1.0
                               ? format_duration(elapsed_seconds / static_cast<double>(done) *
                                                 static_cast<double>(total - done)) +
                                     " left"
                               : std::string("-- left");
  return compose_line(phase, done, total, "] " + left, width);
}

std::string format_finished_line(const std::string& phase, long total, double run_seconds,
                                 int width) {
  if (total < 0) total = 0;
  char took[32];
  // From 59.95 on, "%.1f" could round up to "60.0s"; format_duration gives "1m00s" instead.
  if (run_seconds < 59.95) {
    std::snprintf(took, sizeof took, "%.1fs", run_seconds < 0.0 ? 0.0 : run_seconds);
  } else {
    std::snprintf(took, sizeof took, "%s", format_duration(run_seconds).c_str());
  }
  return compose_line(phase, total, total, std::string("] done; the run took ") + took, width);
}

ProgressLine::~ProgressLine() {
  if (!active_) return;
  std::fputs("\r\x1b[K", stderr);
  std::fflush(stderr);
}

void ProgressLine::redraw() {
  const double elapsed = std::chrono::duration<double>(Clock::now() - started_).count();
  const std::string line = format_progress_line(phase_, done_, total_, elapsed, line_width());
  // Erasing to the end of the line removes what a longer previous text left behind.
  std::fprintf(stderr, "\r%s\x1b[K", line.c_str());
  std::fflush(stderr);
  drawn_ = Clock::now();
}

void ProgressLine::begin(const std::string& phase, long total) {
  if (isatty(STDERR_FILENO) == 0) return;
  // The first line starts below whatever the console shows (a prompt
  // without a line end), so that it does not overwrite it.
  if (!active_) {
    // Pushes out a buffered prompt first, so that the line end on standard error lands after it.
    std::fflush(stdout);
    std::fputs("\n", stderr);
  }
  active_ = true;
  phase_ = phase;
  total_ = total;
  done_ = 0;
  started_ = Clock::now();
  redraw();
}

void ProgressLine::advance(long lines_done) {
  if (!active_) return;
  done_ = lines_done;
  // The last line of a phase skips the interval check, so the bar does not stop short of full.
  if (lines_done >= total_ || Clock::now() - drawn_ >= redraw_interval) redraw();
}

bool ProgressLine::finish(double run_seconds) {
  if (!active_) return false;
  const std::string line = format_finished_line(phase_, total_, run_seconds, line_width());
  std::fprintf(stderr, "\r%s\x1b[K\n", line.c_str());
  std::fflush(stderr);
  // Keeps the destructor from erasing the finished line.
  active_ = false;
  return true;
}

}  // namespace kelvane
