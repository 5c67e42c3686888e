// The program's progress view as the pipeline's observer: the oblique relief
// view on the graphics screen (banners, the profile of every grid line, the
// violation markers), the progress line on standard error, the phase timings
// when asked for, and the Esc poll that stops the run.
//
// The passes' lines are drawn on the workers that evaluate them, each on a
// layer of its own (screen_layers.h) at the stamp of the line's place in the
// run; what the calling thread draws meanwhile (the banners) goes on a layer
// of its own at a stamp between the line consumed last and the next one. The
// layers are merged into the screen at the combination (and at the end), and
// while a live window shows the screen also about twenty times a second, so
// the screen ends exactly as drawing every line in line order leaves it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/map_to_screen.h"
#include "display/progress_screen.h"
#include "display/screen_layers.h"
#include "pipeline/observer.h"
#include "platform/progress_line.h"

namespace kelvane {

// What standard error says when the user stopped the run (the run then ends
// with an Error of kind cancelled).
extern const char* const stopped_run_notice;

class ProgressView : public PipelineObserver {
 public:
  // Draws on display, which the run's first start has started. timings: the
  // wall time of each stage on standard error.
  ProgressView(Display& display, const GridSettings& s, int spline_border, bool timings);

  // Starts the graphics display again and draws the initial screen.
  void start() override;
  void phase(Phase phase) override;
  void progress_begin(const char* stage, int64_t total) override;
  void progress(int64_t done) override;
  void lines_begin(LineKind kind, int64_t lines, int workers) override;
  // The screen position of every node, on the worker threads.
  void prepare_line(LineKind kind, float g, const std::vector<float>& along,
                    LineNodes& nodes) const override;
  // Between lines_begin and the combination: the line drawn on the worker's
  // layer. Otherwise as prepare_line, and line() draws it.
  void prepare_line_at(const LinePlace& place, LineKind kind, float g,
                       const std::vector<float>& along, LineNodes& nodes) const override;
  void line(LineKind kind, float g, const std::vector<float>& along,
            const LineNodes& nodes) override;
  void lap(const char* stage) override;
  // On standard error.
  void note(const std::string& text) override;
  bool stop_requested() override;

  // The end of the view: the exit banner, the picture of the screen written
  // to picture_path when it is not empty (an Error of kind display naming
  // picture_name when it cannot be written), the progress line's last state,
  // a key, and the text screen. Without a window, at a terminal, the banner's
  // words wait on standard error.
  void finish(const std::string& picture_path, const std::string& picture_name);

  // Brings the screen up to date with every line drawn so far, and draws on
  // it directly from then on (until the next pass's lines_begin). Only while
  // no worker draws, between passes; the view does it itself at the
  // combination and at the end.
  void merge_layers_into_screen();

  // Worker layers at most: workers beyond take turns on them.
  static constexpr int max_worker_layers = 16;

 private:
  // Draws the banner on the screen, or on the calling thread's layer.
  void banner(Banner banner);
  // A canvas on the calling thread's layer at its current stamp.
  LayerCanvas own_canvas();

  Display& display_;
  GridSettings grid_;
  ViewTransform view_;
  int spline_border_;
  bool timings_;
  double started_;
  double last_lap_;
  ProgressLine line_;

  // The layers, the workers' first, then the calling thread's; none while
  // drawing goes to the screen.
  std::vector<std::unique_ptr<ScreenLayer>> layers_;
  int workers_ = 0;  // workers of the layered passes
  // The screen positions of the line each worker draws, by worker: sized
  // while no worker runs, each then used by its own worker only.
  mutable std::vector<std::vector<float>> positions_;
  uint8_t pixel_mask_ = 0xFF;   // the screen's when the layers were made
  uint32_t pass_stamp_ = 0;     // stamp of the current pass's line 0; line i: + 2 i
  uint32_t own_stamp_ = 0;      // stamp of the calling thread's draws now
  int64_t lines_consumed_ = 0;  // lines of the current pass that line() saw
  double last_merge_ = 0.0;     // when the layers were last merged for the window
};

}  // namespace kelvane
