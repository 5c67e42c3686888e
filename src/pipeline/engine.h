// The gridding engine: the one driver of a run, for the program and the
// library alike. A run is planned once (plan_run: threads, the passes in
// memory or in work files, the node buffer), then run_engine makes the
// optional spline border, the longitude pass, the latitude pass and their
// combination through the stores and the sink its caller provides
// (pipeline/pass_store.h): the program's claimed files, the library's memory
// or private work files. Where the files lie, what they are called and when
// they take their names is the caller's. Progress, every evaluated line and
// the stop request go through the caller's observer; every failure is an
// Error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/grid_settings.h"
#include "core/work_files.h"
#include "index/contour_index.h"
#include "input/contour_files.h"
#include "pipeline/border.h"
#include "pipeline/observer.h"
#include "pipeline/pass_store.h"
#include "pipeline/pipeline_state.h"

namespace kelvane {

// Nodes the longitude pass keeps in memory by default: as many whole columns
// as fit are saved to its store at a time. Always at least one column.
constexpr size_t default_node_buffer_nodes = size_t(1) << 22;

// The threads this machine runs at once (at least 1).
int machine_cores();

// What a caller asks of a run, beside what it computes.
struct PlanRequest {
  int64_t threads = 0;           // worker threads; 0 or less: the machine's cores
  uint64_t memory_budget = 0;    // bytes the two passes may take in memory
  size_t node_buffer_nodes = 0;  // the longitude pass's buffer; 0: see plan_run
  // Through work files, a buffer of 0 is held within the memory budget (the
  // library's way); otherwise it is the default.
  bool buffer_within_budget = false;
  bool walk = false;  // search the files for every grid line (the reference)
  // Work files in a private directory (the library's way) under this
  // directory ("": $TMPDIR, else /tmp); otherwise the caller's own.
  bool private_work_directory = false;
  std::string work_directory;
};

// How a run computes, decided once, before anything is claimed or computed.
struct RunPlan {
  int threads = 1;                // threads for the passes and the combination
  int64_t threads_asked = 0;      // the count asked for when it was held at the cores, else 0
  bool passes_in_memory = false;  // else through two work files
  size_t node_buffer_nodes = 0;   // 0: default_node_buffer_nodes
  bool walk = false;
  // Through work files in a private directory: where it is made; "" when
  // the caller places its work files itself.
  std::string work_directory;
};

// The plan for grid s: the threads asked for, held at the machine's cores
// (more threads than the machine runs at once only cost memory), the passes
// in memory when their 16 bytes a node fit the budget, and where a private
// work directory goes.
RunPlan plan_run(const GridSettings& s, const PlanRequest& request);

// The node buffer's size for a grid: the requested count (0: the default), at
// least one column, and no more than the whole grid.
size_t node_buffer_nodes(const GridSettings& s, size_t requested);

// What the passes and the combination counted.
struct GridCounts {
  int64_t longitude_violations = 0;
  int64_t latitude_violations = 0;
  int64_t coincided_extrapolations = 0;  // nodes that neither pass gave a value
  float grid_max_z = MISSING_DATA_VALUE;
  float grid_min_z = MISSING_DATA_VALUE;
};

// Sets up the state of a run whose crossings come from the index (or, with
// none, from the walk over files on one thread): the grid lines' positions,
// what every line's evaluation reads, `threads` workers with their scratch,
// and a node buffer of node_buffer_nodes(s, buffer_nodes). The stop request
// of the walk is the observer's. st keeps pointers to options, observer,
// files and index.
void start_pipeline_state(PipelineState& st, const GridSettings& s, const GridOptions& options,
                          PipelineObserver& observer, ContourFileSet* files,
                          const ContourIndex* index, int threads, size_t buffer_nodes);

// The crossings of a data set read from files: an index of the data set in
// memory, or none when the plan walks the files or the data set does not load
// whole (the observer then hears why; the walk fails, or not, exactly where it
// meets the fault). With segments_for (a relaxed grid's settings) it also
// measures the data set's median segment for the relaxation, from the data
// the index is built of.
struct FileSearch {
  ContourIndex index;
  bool indexed = false;
  double median_segment = 1.0;
};
void search_files(ContourFileSet& files, const RunPlan& plan, PipelineObserver& observer,
                  FileSearch& search, const GridSettings* segments_for = nullptr);

// The two passes' stores of a plan: in memory, where the longitude pass
// writes its store in place (records_in_place) and the latitude pass then
// combines as it goes, so that its samples are never stored (its store holds
// none); or the two work files whose names and open descriptors the caller
// gives (the program's claimed files, the library's unlinked ones; the
// descriptors outlive the stores).
class PassStores {
 public:
  struct WorkFile {
    std::string name;
    int descriptor;
  };
  explicit PassStores(const GridSettings& s);
  PassStores(WorkFile longitude, WorkFile latitude);
  PassStore& longitude() { return *longitude_; }
  PassStore& latitude() { return *latitude_; }

 private:
  SampleMemory longitude_samples_;
  std::unique_ptr<PassStore> longitude_, latitude_;
};

// Where a run puts what it computes: the two passes' stores (written, then
// read back by the combination), the grid's sink, and the border's file
// (border.h; without a name the border is kept in memory only).
struct EngineOutputs {
  PassStore& longitude;
  PassStore& latitude;
  GridSink& grid;
  BorderFile& border;
};

// The run on a started state: the border (with st.options->spline_border),
// the longitude pass, the latitude pass and their combination into
// out.grid, which is started before and ended after its rows. The observer
// hears start(), the phases and the laps of the stages. With a longitude
// store in memory (records_in_place), the latitude pass combines as it goes
// (latitude_pass_combined) and out.latitude is not used; the observer hears
// the same and the grid gets the same nodes.
GridCounts run_engine(PipelineState& st, EngineOutputs& out);

}  // namespace kelvane
