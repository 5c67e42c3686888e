// The program's progress view as the pipeline's observer: the oblique relief
// view on the graphics screen (banners, the profile of every grid line, the
// violation markers), the progress line on standard error, the phase timings
// when asked for, and the Esc poll that stops the run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/map_to_screen.h"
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
  // The screen position of every node, on the worker threads.
  void prepare_line(LineKind kind, float g, const std::vector<float>& along,
                    LineNodes& nodes) const override;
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

 private:
  Display& display_;
  GridSettings grid_;
  ViewTransform view_;
  int spline_border_;
  bool timings_;
  double started_;
  double last_lap_;
  ProgressLine line_;
};

}  // namespace kelvane
