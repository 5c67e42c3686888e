// The program's run on the engine (pipeline/engine.h): the passes through the
// claimed work files "temp1.d32" and "temp2.d32" (or memory, as the plan
// says), the border into "border.tmp", the grid and the image into the
// claimed outputs under their temporary names, then the labels, the GIS
// sidecar and the move of every output into its place, all or none.
#pragma once

#include <optional>

#include "app/run_file_request.h"
#include "core/grid_settings.h"
#include "input/contour_files.h"
#include "pipeline/engine.h"
#include "pipeline/observer.h"
#include "pipeline/pass_store.h"

namespace kelvane {

// The grid and the image in the run's claimed outputs: opened at the start
// of the combination, left open (written and flushed) until the end of the
// run.
class OutputFiles final : public GridSink {
 public:
  OutputFiles(RunFiles& files, const GridOptions& options);
  void start() override;
  void write(const float* values, const uint8_t* image, size_t count) override;
  void end() override;
  // Closes both files; a failure to store their last bytes is an Error.
  void close();

 private:
  RunFiles& files_;
  const GridOptions& options_;
  FileHandle grid_, image_;
  std::optional<GridFiles> sink_;
};

// A computed grid before the end of the run: its counts, the files of the run
// (the pass work files and the unfinished outputs go when the record goes,
// whatever the way out) and the open outputs.
struct GridRun {
  GridCounts counts;
  std::optional<RunFiles> files;
  std::optional<OutputFiles> outputs;
};

// Loads the data set (searched from memory unless plan.walk or it does not
// load whole), then runs the engine into run. The files of the run are those
// claimed in run.files, or claimed here when it holds none. The outputs are
// written and flushed but left open under their temporary names; no label is
// written yet.
void compute_grid(const GridSettings& s, const GridOptions& options, const RunPlan& plan,
                  ContourFileSet& files, PipelineObserver& observer, GridRun& run);

// The end of a computed run: removes the pass work files, closes the outputs
// (a failure to store their last bytes is an Error), writes the labels and
// the GIS sidecar, and puts every output in its place, all or none.
void finish_grid(const GridSettings& s, const GridOptions& options, GridRun& run);

}  // namespace kelvane
