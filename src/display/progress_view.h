// The program's progress view as the pipeline's observer: the oblique relief
// view on the graphics screen (banners, the profile of every grid line, the
// violation markers), the progress line on standard error, the phase timings
// when asked for, and the Esc poll that stops the run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "display/display.h"
#include "pipeline/observer.h"

namespace kelvane {

class ProgressView : public PipelineObserver {
 public:
  // timings: the wall time of each stage on standard error.
  ProgressView(const GridSettings& s, int spline_border, bool timings);

  // Starts the graphics display again and draws the initial screen.
  void start() override;
  void phase(Phase phase) override;
  void progress_begin(const char* stage, int64_t total) override;
  void progress(int64_t done) override;
  void line(LineKind kind, float g, const std::vector<float>& along,
            const LineNodes& nodes) override;
  void lap(const char* stage) override;
  bool stop_requested() override;

  // The end of the view: the exit banner, the picture of the screen written
  // to picture_path when it is not empty (an Error of kind display naming
  // picture_name when it cannot be written), a key, and the text screen.
  void finish(const std::string& picture_path, const std::string& picture_name);

 private:
  GridSettings grid_;
  ViewTransform view_;
  int spline_border_;
  bool timings_;
  double last_lap_ = 0.0;
};

}  // namespace kelvane
