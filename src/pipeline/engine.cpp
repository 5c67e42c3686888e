/*
 * Plans a run and carries it out on stores and sinks that the caller supplies. plan_run settles
 * threads, memory use and work directory; search_files loads the contour data into an index or
 * leaves the search to the files; start_pipeline_state binds settings, data and observer into the
 * state that run_engine reads. run_engine takes one of two routes: with the longitude samples in
 * memory the latitude pass combines as it goes, otherwise both passes are stored and combined
 * afterwards. An optional relaxation then reworks the combined grid before it is written.
 */
#include "pipeline/engine.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>

#include "core/error.h"
#include "core/grid_positions.h"
#include "core/memory_budget.h"
#include "input/contour_loader.h"
#include "pipeline/combine.h"
#include "pipeline/latitude_pass.h"
#include "pipeline/longitude_pass.h"
#include "pipeline/relax_pass.h"

namespace kelvane {

// hardware_concurrency returns 0 when the count cannot be determined, which becomes 1 here.
int machine_cores() {
  const unsigned known = std::thread::hardware_concurrency();
  return known > 0 ? int(known) : 1;
}

// On 8 cores a request for 4 threads gives 4, a request for 16 gives 8 with 16 recorded in
// threads_asked, and 0 or a negative number gives 8.
RunPlan plan_run(const GridSettings& s, const PlanRequest& request) {
  RunPlan plan;
  const int cores = machine_cores();
  plan.threads = cores;
  if (request.threads > cores) {
    plan.threads_asked = request.threads;
  } else if (request.threads > 0) {
    // The cast cannot lose anything, as the value lies between 1 and cores here.
    plan.threads = int(request.threads);
  }
  plan.passes_in_memory = passes_fit_in_memory(s, request.memory_budget);
  plan.node_buffer_nodes = request.node_buffer_nodes;
  // The budget sets the buffer only when the passes do not fit and no size was asked for. The
  // lower bound of 1 matters: a budget below one sample would otherwise give 0, which
  // node_buffer_nodes takes as a request for the default of 4194304 nodes, whereas 1 is raised to
  // a single column.
  if (!plan.passes_in_memory && plan.node_buffer_nodes == 0 && request.buffer_within_budget)
    plan.node_buffer_nodes = size_t(std::clamp<uint64_t>(request.memory_budget / sizeof(NodeSample),
                                                         1, default_node_buffer_nodes));
  plan.walk = request.walk;
  // The directory is chosen only when the passes go to disk: the requested one first, then TMPDIR
  // unless it is unset or empty, then /tmp.
  if (!plan.passes_in_memory && request.private_work_directory) {
    const char* tmp = std::getenv("TMPDIR");
    plan.work_directory = !request.work_directory.empty() ? request.work_directory
                          : tmp && *tmp                   ? tmp
                                                          : "/tmp";
  }
  return plan;
}

size_t node_buffer_nodes(const GridSettings& s, size_t requested) {
  const size_t nodes = requested > 0 ? requested : default_node_buffer_nodes;
  const size_t column = size_t(s.nlat);
  // Both factors are widened before multiplying: 50000 by 50000 nodes is 2.5 billion, more than a
  // 32-bit int holds.
  const size_t grid = column * size_t(s.nlon);
  return std::max(column, std::min(nodes, grid));
}

void start_pipeline_state(PipelineState& st, const GridSettings& s, const GridOptions& options,
                          PipelineObserver& observer, ContourFileSet* files,
                          const ContourIndex* index, int threads, size_t buffer_nodes) {
  st.s = s;
  st.options = &options;
  st.observer = &observer;
  st.latitudes = row_latitudes(s, options.exact_positions);
  st.longitudes = column_longitudes(s, options.exact_positions);
  // Only the size is recorded here; no buffer is allocated.
  st.node_buffer_nodes = node_buffer_nodes(s, buffer_nodes);
  st.lines.s = s;
  st.lines.source = {files, index, [&observer] { return observer.stop_requested(); }};
  st.lines.tolerance = float(options.attribute_step);
  st.lines.iso_v = options.IsoV;
  st.lines.max_crossings = options.max_crossings;
  st.lines.planar = options.planar;
  // These two pointers lead back into st, so st has to stay where it is once it is set up.
  st.lines.latitudes = &st.latitudes;
  st.lines.longitudes = &st.longitudes;
  st.threads = index ? std::max(1, threads) : 1;
  st.scratch.resize(size_t(st.threads));
}

void search_files(ContourFileSet& files, const RunPlan& plan, PipelineObserver& observer,
                  FileSearch& search, const GridSettings* segments_for) {
  search.indexed = false;
  // The value 1.0 remains when no segment length is asked for, and also when the data set does not
  // load whole.
  search.median_segment = 1.0;
  if (plan.walk) {
    if (segments_for) search.median_segment = median_segment_of_files(files, *segments_for);
    return;
  }
  ContourData data;
  std::string load_error;
  if (load_contour_data(files, data, &load_error)) {
    // The median has to be taken before the next line moves data into the index.
    if (segments_for) search.median_segment = median_segment_in_spacings(data, *segments_for);
    search.index = build_contour_index(std::move(data), std::max(1, plan.threads));
    search.indexed = true;
    return;
  }
  // The fault may lie in a line that no grid line meets, and the run then
  // ends well, only slower: the caller hears of it.
  while (!load_error.empty() && load_error.back() == '\n') load_error.pop_back();
  observer.note(
      "the data set is searched on disk, one grid line at a time, as it does not "
      "load whole: " +
      load_error);
}

PassStores::PassStores(const GridSettings& s)
    : longitude_samples_(size_t(s.nlat) * size_t(s.nlon)) {
  longitude_ = std::make_unique<PassMemory>(longitude_samples_.data(), longitude_samples_.size());
  // The latitude store is empty because this form makes run_engine combine each latitude line at
  // once, without storing its samples.
  latitude_ = std::make_unique<PassMemory>(nullptr, 0);
}

PassStores::PassStores(WorkFile longitude, WorkFile latitude)
    : longitude_samples_(0),
      longitude_(std::make_unique<PassWorkFile>(std::move(longitude.name), longitude.descriptor)),
      latitude_(std::make_unique<PassWorkFile>(std::move(latitude.name), latitude.descriptor)) {}

// Expects a state that is already set up. With relaxation, st.median_segment must be filled in as
// well, since start_pipeline_state does not set it.
GridCounts run_engine(PipelineState& st, EngineOutputs& out) {
  const GridSettings& s = st.s;
  PipelineObserver& observer = *st.observer;
  const bool with_border = st.options->spline_border != 0;
  GridCounts counts;
  observer.lap("load");
  observer.start();

  BorderTable longitude_border, latitude_border;
  out.longitude.start_writing();
  if (with_border) longitude_border = border_latitude_edges(st, out.border);
  observer.lap("border");
  observer.phase(Phase::longitude_lines);
  counts.longitude_violations = longitude_pass(st, longitude_border, {0, s.nlon}, out.longitude);
  observer.lap("longitude pass");
  out.longitude.end_writing();

  // A non-null result means the longitude records can be read directly from memory. The latitude
  // store is then neither started nor ended.
  const bool combine_as_it_goes = out.longitude.records_in_place() != nullptr;
  if (!combine_as_it_goes) out.latitude.start_writing();
  if (with_border) latitude_border = border_longitude_edges(st, out.border);
  out.border.file.reset();
  observer.lap("border");
  observer.phase(Phase::latitude_lines);
  // With the relaxation the combined grid is held in memory, relaxed, and
  // only then written, with its image and its range.
  const int relax_iterations = st.options->relax_iterations;
  // Without relaxation this is 0 and both buffers are empty. With it, a grid of 100 by 200 nodes
  // holds 20000 floats and 20000 image bytes.
  const size_t held_nodes = relax_iterations > 0 ? size_t(s.nlat) * size_t(s.nlon) : 0;
  std::vector<float> combined_values(held_nodes);
  std::vector<uint8_t> combined_image(held_nodes);
  GridMemory held(combined_values.data(), combined_image.data());
  // With relaxation the combination goes to the held buffers, and out.grid stays unstarted until
  // the relaxed values are ready.
  GridSink& combined_sink = relax_iterations > 0 ? static_cast<GridSink&>(held) : out.grid;
  CombinedGrid combined;
  if (combine_as_it_goes) {
    int32_t latitude_violations = 0;
    // The callback runs between the pass and the combination's progress, so the observer gets its
    // lap and phase calls in the same order as on the stored route.
    combined = latitude_pass_combined(
        st, latitude_border, {0, s.nlat}, out.longitude, combined_sink,
        [&] {
          observer.lap("latitude pass");
          observer.phase(Phase::combining);
        },
        &latitude_violations);
    counts.latitude_violations = latitude_violations;
  } else {
    counts.latitude_violations = latitude_pass(st, latitude_border, {0, s.nlat}, out.latitude);
    observer.lap("latitude pass");
    out.latitude.end_writing();

    observer.phase(Phase::combining);
    out.longitude.start_reading();
    out.latitude.start_reading();
    // The sink is started by hand on this route only; latitude_pass_combined starts it itself.
    combined_sink.start();
    combined = combine_rows(st, {0, s.nlat}, out.longitude, out.latitude, combined_sink);
  }
  counts.coincided_extrapolations = combined.coincided;
  observer.lap("combination");
  if (relax_iterations > 0) {
    const std::vector<float> relaxed =
        relax_grid_rows(st, {0, s.nlat}, longitude_border, latitude_border, combined_values.data(),
                        st.median_segment, relax_iterations);
    combined_values = {};
    combined_image = {};
    out.grid.start();
    const CombinedGrid range = write_grid_values(st, relaxed.data(), relaxed.size(), out.grid);
    // Relaxation can change the extremes, so the range is taken again from the values written. The
    // coincided count keeps the combination's result, as write_grid_values does not count it.
    combined.max_z = range.max_z;
    combined.min_z = range.min_z;
    observer.lap("relaxation");
  }
  counts.grid_max_z = combined.max_z;
  counts.grid_min_z = combined.min_z;
  return counts;
}

}  // namespace kelvane
