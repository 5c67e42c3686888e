#include "display/progress_view.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "core/error.h"
#include "display/progress_screen.h"
#include "platform/console.h"

namespace kelvane {

const char* const stopped_run_notice = "kelvane: run stopped (Esc, or the window was closed)\n";

namespace {

double now_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

Banner banner_of(Phase phase) {
  switch (phase) {
    case Phase::making_border:
      return Banner::making_border;
    case Phase::longitude_lines:
      return Banner::processing_longitude;
    case Phase::saving_longitude:
      return Banner::saving_longitude;
    case Phase::latitude_lines:
      return Banner::processing_latitude;
    case Phase::combining:
      return Banner::combining;
  }
  return Banner::combining;
}

// The exit banner's words for a key wait that no window shows: on standard
// error, below the progress line (or below what standard output left
// without a line end), to be erased after the key. Off a terminal they stay
// as a line of their own.
void show_exit_prompt(bool at_line_start) {
  const char* text = banner_style(Banner::hit_any_key).text;
  std::fflush(stdout);
  if (isatty(STDERR_FILENO)) {
    std::fprintf(stderr, "%s%s", at_line_start ? "" : "\n", text);
  } else {
    std::fprintf(stderr, "%s\n", text);
  }
  std::fflush(stderr);
}

void erase_exit_prompt() {
  if (!isatty(STDERR_FILENO)) return;
  std::fputs("\r\x1b[K", stderr);
  std::fflush(stderr);
}

}  // namespace

ProgressView::ProgressView(Display& display, const GridSettings& s, int spline_border, bool timings)
    : display_(display),
      grid_(s),
      spline_border_(spline_border),
      timings_(timings),
      started_(now_seconds()),
      last_lap_(started_) {}

void ProgressView::start() {
  display_.graphics_start();
  view_ = make_view_transform(grid_, display_.screen_width(), display_.screen_height());
  draw_initial_screen(display_.screen(), view_, spline_border_);
}

void ProgressView::phase(Phase phase) {
  show_banner(display_.screen(), banner_of(phase));
}

void ProgressView::progress_begin(const char* stage, int64_t total) {
  line_.begin(stage, long(total));
}

void ProgressView::progress(int64_t done) {
  line_.advance(long(done));
}

void ProgressView::prepare_line(LineKind kind, float g, const std::vector<float>& along,
                                LineNodes& nodes) const {
  const bool longitude_line = kind == LineKind::longitude_line;
  nodes.view.resize(2 * nodes.z.size());
  for (size_t j = 0; j < nodes.z.size(); ++j) {
    const float z = nodes.z[j];
    const ScreenPoint p = longitude_line ? map_to_screen(view_, along[j], g, z)
                                         : map_to_screen(view_, g, along[j], z);
    nodes.view[2 * j] = p.x;
    nodes.view[2 * j + 1] = p.y;
  }
}

void ProgressView::line(LineKind, float, const std::vector<float>&, const LineNodes& nodes) {
  Screen& screen = display_.screen();
  const std::vector<float>& xy = nodes.view;
  for (size_t j = 0; j < nodes.z.size(); ++j) {
    if (j > 0)
      plot_node(screen, int(j), xy[2 * j], xy[2 * j + 1], nodes.z[j], nodes.result[j],
                xy[2 * j - 2], xy[2 * j - 1], nodes.z[j - 1]);
    else
      plot_node(screen, 0, xy[0], xy[1], nodes.z[0], nodes.result[0], 0.0f, 0.0f,
                MISSING_DATA_VALUE);
  }
}

void ProgressView::lap(const char* stage) {
  const double now = now_seconds();
  if (timings_) std::fprintf(stderr, "kelvane: %-15s %8.3f s\n", stage, now - last_lap_);
  last_lap_ = now;
}

void ProgressView::note(const std::string& text) {
  std::fflush(stdout);
  std::fprintf(stderr, "kelvane: %s\n", text.c_str());
}

bool ProgressView::stop_requested() {
  return escape_requested();
}

void ProgressView::finish(const std::string& picture_path, const std::string& picture_name) {
  show_banner(display_.screen(), Banner::hit_any_key);
  if (!picture_path.empty() && !save_screen_picture(display_.screen(), picture_path))
    throw Error::framed(ErrorKind::display, "Could not write to '" + picture_name + "'.");
  const bool line_ended = line_.finish(now_seconds() - started_);
  const bool prompt = !display_.video_state().windowed && isatty(STDIN_FILENO) != 0;
  if (prompt) show_exit_prompt(line_ended);
  wait_key();
  if (prompt) erase_exit_prompt();
  display_.restore_text_screen();
}

}  // namespace kelvane
