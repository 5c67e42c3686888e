/*
 * Shows a running pipeline on the graphics screen and on standard error. start prepares the
 * screen, and lines_begin then chooses how a pass is drawn. With layers, prepare_line_at draws on
 * the workers while line only advances the stamps and now and then merges for a live window.
 * Without them, prepare_line_at just stores node positions and line draws them on the screen. An
 * empty layers_ is the switch between the two, so merging, which empties it, sends later draws
 * straight to the screen.
 */
#include "display/progress_view.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>

#include "core/error.h"
#include "display/progress_screen.h"
#include "platform/console.h"

namespace kelvane {

const char* const stopped_run_notice = "kelvane: run stopped (Esc, or the window was closed)\n";

namespace {

// While a live window shows the screen, the layers are merged into it at
// most this often (seconds), by up to live_merge_threads threads beside the
// workers.
constexpr double live_merge_interval = 0.05;
constexpr int live_merge_threads = 4;

// Comes from the steady clock, so only differences between two readings mean anything, and setting
// the system time does not disturb them.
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
    // No line end follows the text: the cursor must stay on the prompt's row for erase_exit_prompt
    // to clear it.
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

// view_ stays unset until start, which knows the screen size. last_lap_ is declared after started_
// and so can copy it; the first lap therefore counts from construction.
ProgressView::ProgressView(Display& display, const GridSettings& s, int spline_border, bool timings)
    : display_(display),
      grid_(s),
      spline_border_(spline_border),
      timings_(timings),
      started_(now_seconds()),
      last_lap_(started_) {}

void ProgressView::start() {
  display_.graphics_start();
  // Draws still waiting on layers are dropped, not merged, because the whole screen is painted
  // anew below.
  layers_.clear();
  view_ = make_view_transform(grid_, display_.screen_width(), display_.screen_height());
  draw_initial_screen(display_.screen(), view_, spline_border_);
}

void ProgressView::phase(Phase phase) {
  // The passes are over: the screen takes the lines drawn on the layers.
  if (phase == Phase::combining) merge_layers_into_screen();
  banner(banner_of(phase));
}

void ProgressView::banner(Banner banner) {
  if (layers_.empty()) {
    show_banner(display_.screen(), banner);
    return;
  }
  LayerCanvas canvas = own_canvas();
  show_banner(canvas, banner);
}

LayerCanvas ProgressView::own_canvas() {
  return LayerCanvas(*layers_.back(), own_stamp_, pixel_mask_);
}

void ProgressView::merge_layers_into_screen() {
  if (layers_.empty()) return;
  Screen& screen = display_.screen();
  const FrameBuffer& frame = screen.frame();
  // merge_layers writes as many pixels as a layer has cells, so the frame must still have the
  // layers' size; otherwise their draws are discarded. The last argument, false, requires that no
  // worker is drawing.
  if (frame.width == layers_[0]->width() && frame.height == layers_[0]->height() &&
      merge_layers(layers_, screen.pixel_data(), workers_, false))
    screen.mark_changed();
  layers_.clear();
}

void ProgressView::progress_begin(const char* stage, int64_t total) {
  line_.begin(stage, long(total));
}

void ProgressView::progress(int64_t done) {
  line_.advance(long(done));
}

void ProgressView::lines_begin(LineKind, int64_t lines, int workers) {
  const FrameBuffer& frame = display_.screen().frame();
  workers = std::max(1, workers);
  // Line i of the pass is drawn at pass_stamp_ + 2 i, what follows it at the
  // next stamp.
  const auto last_stamp = [&] { return uint64_t(own_stamp_) + 2 * uint64_t(lines) + 1; };
  // Layers carry over from one pass to the next, with stamps counting on, while workers, size and
  // pixel mask agree and the stamps suffice. Otherwise they are merged and made anew.
  if (!layers_.empty() && (workers != workers_ || frame.width != layers_[0]->width() ||
                           frame.height != layers_[0]->height() ||
                           frame.pixel_mask != pixel_mask_ || last_stamp() > max_layer_stamp))
    merge_layers_into_screen();
  if (layers_.empty()) {
    own_stamp_ = 1;
    // Even from stamp 1, a pass of 8388607 lines or more does not fit in 24 bits; layers_ then
    // stays empty.
    if (last_stamp() > max_layer_stamp) return;  // drawn in line order on the screen
    workers_ = workers;
    pixel_mask_ = frame.pixel_mask;
    // The extra layer is the calling thread's. 20 workers get 16 + 1 layers, and worker 16 shares
    // layer 0 with worker 0.
    const int count = std::min(workers, max_worker_layers) + 1;
    for (int i = 0; i < count; ++i)
      layers_.push_back(std::make_unique<ScreenLayer>(frame.width, frame.height));
    last_merge_ = now_seconds();
  }
  pass_stamp_ = own_stamp_ + 1;
  lines_consumed_ = 0;
  // Grown before the workers use it, since resizing later could move the vectors under them.
  if (int(positions_.size()) < workers) positions_.resize(size_t(workers));
}

void ProgressView::prepare_line(LineKind kind, float g, const std::vector<float>& along,
                                LineNodes& nodes) const {
  nodes.view.resize(2 * nodes.z.size());
  map_line_to_screen(view_, kind == LineKind::longitude_line, g, along.data(), nodes.z.data(),
                     nodes.z.size(), nodes.view.data());
}

void ProgressView::prepare_line_at(const LinePlace& place, LineKind kind, float g,
                                   const std::vector<float>& along, LineNodes& nodes) const {
  if (layers_.empty()) {
    prepare_line(kind, g, along, nodes);
    return;
  }
  ScreenLayer& layer = *layers_[size_t(place.worker) % (layers_.size() - 1)];
  // Locked before the canvas is made: its constructor may clear the layer, and a pixel is loaded
  // and stored in separate steps, so workers sharing a layer could otherwise lose draws.
  const std::lock_guard lock(layer.mutex());
  LayerCanvas canvas(layer, pass_stamp_ + 2 * uint32_t(place.index), pixel_mask_);
  // The nodes' screen positions first, then the nodes in order, each drawn
  // from its own position and the previous node's.
  std::vector<float>& positions = positions_[size_t(place.worker)];
  positions.resize(2 * nodes.z.size());
  const float* xy = positions.data();
  map_line_to_screen(view_, kind == LineKind::longitude_line, g, along.data(), nodes.z.data(),
                     nodes.z.size(), positions.data());
  int previous_x = 0;
  int previous_y = 0;
  float previous_z = MISSING_DATA_VALUE;
  for (size_t j = 0; j < nodes.z.size(); ++j) {
    const float z = nodes.z[j];
    const int x = screen_coordinate(xy[2 * j]);
    const int y = screen_coordinate(xy[2 * j + 1]);
    plot_screen_node(canvas, int(j), x, y, z, nodes.result[j], previous_x, previous_y, previous_z);
    previous_x = x;
    previous_y = y;
    previous_z = z;
  }
}

void ProgressView::line(LineKind, float, const std::vector<float>&, const LineNodes& nodes) {
  if (!layers_.empty()) {
    // Counts lines rather than taking an index, so calls must come in line order. A banner drawn
    // after line i covers that line but lies under line i + 1.
    own_stamp_ = pass_stamp_ + 2 * uint32_t(lines_consumed_) + 1;
    ++lines_consumed_;
    if (display_.video_state().windowed && now_seconds() - last_merge_ >= live_merge_interval) {
      Screen& screen = display_.screen();
      // Workers may still be drawing, hence true. The layers are kept, so a later merge replaces
      // whatever this one caught half drawn.
      if (merge_layers(layers_, screen.pixel_data(), std::min(workers_, live_merge_threads), true))
        screen.mark_changed();
      // The clock is read again so that the interval runs from the end of the merge, however long
      // it took.
      last_merge_ = now_seconds();
    }
    return;
  }
  Screen& screen = display_.screen();
  const std::vector<float>& xy = nodes.view;
  for (size_t j = 0; j < nodes.z.size(); ++j) {
    // Node 0 has no predecessor to read, so it is passed a missing previous z, and plot_node draws
    // no segment.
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
  // Moved on even when timings are off. Laps 2.0 s and 5.5 s after construction report 2.000 and
  // 3.500.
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
  // Merging comes first so that the banner lands on top of the finished lines, and the banner
  // precedes the picture so that the saved file includes it.
  merge_layers_into_screen();
  show_banner(display_.screen(), Banner::hit_any_key);
  if (!picture_path.empty() && !save_screen_picture(display_.screen(), picture_path))
    throw Error::framed(ErrorKind::display, "Could not write to '" + picture_name + "'.");
  const bool line_ended = line_.finish(now_seconds() - started_);
  // Decided once, so the prompt is erased exactly when it was shown. The key wait itself happens
  // either way.
  const bool prompt = !display_.video_state().windowed && isatty(STDIN_FILENO) != 0;
  if (prompt) show_exit_prompt(line_ended);
  wait_key();
  if (prompt) erase_exit_prompt();
  display_.restore_text_screen();
}

}  // namespace kelvane
