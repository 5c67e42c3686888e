// The gridding run: optional spline border, longitude pass into "temp1.d32",
// latitude pass into "temp2.d32", their combination into <out>.d32 and
// "temp.dat", then the labels. The passes and the combination reach their
// samples and outputs through stores (pipeline/pass_store.h), which the
// library points at memory instead. Progress, every evaluated line and the stop
// request go through the caller's observer; every failure is an Error.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "core/grid_settings.h"
#include "core/work_files.h"
#include "input/contour_files.h"
#include "interp/contour_index.h"
#include "pipeline/combine.h"
#include "pipeline/observer.h"
#include "pipeline/pipeline_state.h"

namespace kelvane {

// Nodes the longitude pass keeps in memory by default: as many whole columns
// as fit are saved to "temp1.d32" at a time. Always at least one column.
constexpr size_t default_node_buffer_nodes = size_t(1) << 22;

// How the run computes, beside what it computes.
struct PipelineTuning {
  int threads = 1;                // threads for the passes and the combination
  bool walk = false;              // search the files for every grid line (the reference)
  size_t node_buffer_nodes = 0;   // 0: default_node_buffer_nodes
  bool passes_in_memory = false;  // the passes in memory instead of "temp1.d32" and "temp2.d32"
};

// The node buffer's size for a grid: the requested count (0: the default), at
// least one column, and no more than the whole grid.
size_t node_buffer_nodes(const GridSettings& s, size_t requested);

// What the passes and the combination counted.
struct GridCounts {
  int32_t longitude_violations = 0;
  int32_t latitude_violations = 0;
  int32_t coincided_extrapolations = 0;
  float grid_max_z = MISSING_DATA_VALUE;
  float grid_min_z = MISSING_DATA_VALUE;
};

// A computed grid before the end of the run: its counts, the files of the run
// (the pass work files and the unfinished outputs go when the record goes,
// whatever the way out) and the open outputs.
struct GridRun {
  GridCounts counts;
  std::optional<RunFiles> files;
  GridOutputs outputs;
};

// The identities of the data set's open files, which no output may replace.
std::vector<FileIdentity> input_identities(const ContourFileSet& files);

// Sets up the state of a run whose crossings come from the index (or, with
// none, from the walk over files on one thread): the grid lines' positions,
// what every line's evaluation reads, `threads` workers with their scratch,
// and a node buffer of node_buffer_nodes(s, buffer_nodes). The stop request
// of the walk is the observer's. st keeps pointers to options, observer,
// files and index.
void start_pipeline_state(PipelineState& st, const GridSettings& s, const GridOptions& options,
                          PipelineObserver& observer, ContourFileSet* files,
                          const ContourIndex* index, int threads, size_t buffer_nodes);

// Loads the data set (searched from memory unless tuning.walk or it does not
// load whole), then runs the border, the two passes and the combination into
// run. The files of the run are those claimed in run.files, or claimed here
// when it holds none. The outputs are written and flushed but left open
// under their temporary names; no label is written yet.
void compute_grid(const GridSettings& s, const GridOptions& options, const PipelineTuning& tuning,
                  ContourFileSet& files, PipelineObserver& observer, GridRun& run);

// The end of a computed run: removes the pass work files, closes the outputs
// (a failure to store their last bytes is an Error), writes the labels and
// the GIS sidecar, and puts every output in its place, all or none.
void finish_grid(const GridSettings& s, const GridOptions& options, GridRun& run);

}  // namespace kelvane
