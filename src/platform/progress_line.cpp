#include "platform/progress_line.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>

namespace kelvane {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto redraw_interval = std::chrono::milliseconds(250);
constexpr int minimum_bar = 10;

struct ProgressState {
  bool active = false;  // a line is on the terminal
  std::string phase;
  long total = 0;
  long done = 0;
  Clock::time_point started;
  Clock::time_point drawn;  // time of the last redraw
};

ProgressState progress;

int terminal_width() {
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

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

void redraw() {
  const double elapsed = std::chrono::duration<double>(Clock::now() - progress.started).count();
  // One column short of the terminal, so the cursor never wraps to a new line.
  const std::string line = format_progress_line(progress.phase, progress.done, progress.total,
                                                elapsed, terminal_width() - 1);
  std::fprintf(stderr, "\r%s\x1b[K", line.c_str());
  std::fflush(stderr);
  progress.drawn = Clock::now();
}

}  // namespace

std::string format_progress_line(const std::string& phase, long done, long total,
                                 double elapsed_seconds, int width) {
  if (total < 0) total = 0;
  if (done < 0) done = 0;
  if (done > total) done = total;
  char count[64];
  std::snprintf(count, sizeof count, "%ld/%ld", done, total);
  const std::string left = done > 0 && elapsed_seconds >= 1.0
                               ? format_duration(elapsed_seconds / static_cast<double>(done) *
                                                 static_cast<double>(total - done)) +
                                     " left"
                               : std::string("-- left");
  const std::string head = phase + "  " + count + " [";
  const std::string tail = "] " + left;
  int bar = width - static_cast<int>(head.size() + tail.size());
  if (bar < minimum_bar) bar = minimum_bar;
  const int filled = total > 0 ? static_cast<int>(static_cast<double>(bar) * done / total) : 0;
  std::string line = head + std::string(filled, '#') + std::string(bar - filled, '.') + tail;
  if (width > 0 && static_cast<int>(line.size()) > width) line.resize(width);
  return line;
}

void progress_line_begin(const std::string& phase, long total) {
  if (isatty(STDERR_FILENO) == 0) return;
  // The first line starts below whatever the console shows (a prompt
  // without a line end), so that it does not overwrite it.
  if (!progress.active) {
    std::fflush(stdout);
    std::fputs("\n", stderr);
  }
  progress.active = true;
  progress.phase = phase;
  progress.total = total;
  progress.done = 0;
  progress.started = Clock::now();
  redraw();
}

void progress_line_advance(long lines_done) {
  if (!progress.active) return;
  progress.done = lines_done;
  if (lines_done >= progress.total || Clock::now() - progress.drawn >= redraw_interval) redraw();
}

void progress_line_clear() {
  if (!progress.active) return;
  std::fputs("\r\x1b[K", stderr);
  std::fflush(stderr);
  progress.active = false;
}

}  // namespace kelvane
