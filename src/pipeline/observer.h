// What the gridding run tells its caller while it works, as GDAL's algorithms
// report through a progress callback: the start of the work, each phase, the
// progress within a phase, every evaluated grid line in line order, and the
// wall time of each stage. The caller may ask the run to stop; the run then
// ends with an Error of kind cancelled. Every call but prepare_line(_at) comes
// from the thread that runs the pipeline.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pipeline/grid_line.h"

namespace kelvane {

enum class Phase {
  making_border,     // the spline border's edges
  longitude_lines,   // the longitude pass
  saving_longitude,  // the longitude pass writes a chunk of columns
  latitude_lines,    // the latitude pass
  combining,         // the combination of the two passes
};

// A grid line's place among the lines that lines_begin announced: its index
// there (0 for the first, in line order) and the worker evaluating it, from 0
// to the workers given to lines_begin less 1. No two lines are prepared by the
// same worker at the same time.
struct LinePlace {
  int64_t index = 0;
  int worker = 0;
};

class PipelineObserver {
 public:
  virtual ~PipelineObserver() = default;

  // The data set is loaded; the passes are about to start.
  virtual void start() {}

  virtual void phase(Phase) {}

  // A counted stage ("longitude lines", "latitude lines", "combining rows")
  // of `total` steps begins; progress(done) follows as steps are completed.
  virtual void progress_begin(const char* /*stage*/, int64_t /*total*/) {}
  virtual void progress(int64_t /*done*/) {}

  // Before the grid lines of a pass (or of a range of its lines), while no
  // worker runs: their kind, their count and how many workers evaluate them.
  virtual void lines_begin(LineKind /*kind*/, int64_t /*lines*/, int /*workers*/) {}

  // Called on the worker thread that evaluated a grid line, at once, in any
  // order and from several threads at a time: the observer may compute what
  // it will show of the line into nodes.view, which travels with the line to
  // line(). It must only read state that stays unchanged during the passes.
  virtual void prepare_line(LineKind /*kind*/, float /*g*/, const std::vector<float>& /*along*/,
                            LineNodes& /*nodes*/) const {}

  // What the passes call for each of their lines: prepare_line with the
  // line's place in its pass. By default prepare_line alone.
  virtual void prepare_line_at(const LinePlace& /*place*/, LineKind kind, float g,
                               const std::vector<float>& along, LineNodes& nodes) const {
    prepare_line(kind, g, along, nodes);
  }

  // A grid line of a pass, at position g, with its nodes at the positions
  // `along` of the other axis; called in line order.
  virtual void line(LineKind /*kind*/, float /*g*/, const std::vector<float>& /*along*/,
                    const LineNodes& /*nodes*/) {}

  // The stage just ended ("load", "border", "longitude pass", ...).
  virtual void lap(const char* /*stage*/) {}

  // Something the caller should hear about that does not stop the run (one
  // line, without its line feed), such as a data set that is searched on
  // disk because it does not load whole.
  virtual void note(const std::string& /*text*/) {}

  // Asked once per grid line (and, for the search over the files, once per
  // contour line): true stops the run.
  virtual bool stop_requested() { return false; }
};

}  // namespace kelvane
