#include "display/progress_view.h"

#include <chrono>
#include <cstdio>

#include "core/error.h"
#include "platform/console.h"

namespace kelvane {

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

}  // namespace

ProgressView::ProgressView(const GridSettings& s, int spline_border, bool timings)
    : grid_(s), spline_border_(spline_border), timings_(timings), last_lap_(now_seconds()) {}

void ProgressView::start() {
  graphics_start();
  view_ = make_view_transform(grid_);
  draw_initial_screen(view_, spline_border_);
}

void ProgressView::phase(Phase phase) {
  show_banner(banner_of(phase));
}

void ProgressView::progress_begin(const char* stage, int64_t total) {
  kelvane::progress_begin(stage, long(total));
}

void ProgressView::progress(int64_t done) {
  progress_advance(long(done));
}

void ProgressView::line(LineKind kind, float g, const std::vector<float>& along,
                        const LineNodes& nodes) {
  const bool longitude_line = kind == LineKind::longitude_line;
  ScreenPoint previous{0.0f, 0.0f};
  float previous_z = MISSING_DATA_VALUE;
  for (size_t j = 0; j < nodes.z.size(); ++j) {
    const float z = nodes.z[j];
    const ScreenPoint p = longitude_line ? map_to_screen(view_, along[j], g, z)
                                         : map_to_screen(view_, g, along[j], z);
    plot_node(int(j), p.x, p.y, z, nodes.result[j], previous.x, previous.y, previous_z);
    previous = p;
    previous_z = z;
  }
}

void ProgressView::lap(const char* stage) {
  const double now = now_seconds();
  if (timings_) std::fprintf(stderr, "kelvane: %-15s %8.3f s\n", stage, now - last_lap_);
  last_lap_ = now;
}

bool ProgressView::stop_requested() {
  return escape_requested();
}

void ProgressView::finish(const std::string& picture_path, const std::string& picture_name) {
  show_banner(Banner::hit_any_key);
  if (!picture_path.empty() && !save_screen_picture(picture_path))
    throw Error::framed(ErrorKind::display, "Could not write to '" + picture_name + "'.");
  wait_key();
  restore_text_screen();
  progress_clear();
}

}  // namespace kelvane
