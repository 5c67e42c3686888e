#include "pipeline/driver.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "display/display.h"
#include "input/contour_loader.h"
#include "interp/contour_index.h"
#include "pipeline/border.h"
#include "pipeline/combine.h"
#include "core/grid_positions.h"
#include "pipeline/labels.h"
#include "pipeline/latitude_pass.h"
#include "pipeline/longitude_pass.h"
#include "pipeline/ordered_lines.h"
#include "pipeline/pipeline_state.h"
#include "pipeline/run_report.h"
#include "pipeline/vrt_sidecar.h"
#include "platform/console.h"
#include "app/run_end.h"

namespace kelvane {

namespace {

// KELVANE_SEARCH=walk: search the files for every grid line, as a reference.
bool walk_requested() {
  const char* v = std::getenv("KELVANE_SEARCH");
  return v && std::string(v) == "walk";
}

// KELVANE_TIMINGS=1: the wall time of each phase on standard error.
struct PhaseTimer {
  bool on = std::getenv("KELVANE_TIMINGS") != nullptr;
  std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
  void lap(const char* phase) {
    const auto now = std::chrono::steady_clock::now();
    if (on)
      std::fprintf(stderr, "kelvane: %-15s %8.3f s\n", phase,
                   std::chrono::duration<double>(now - last).count());
    last = now;
  }
};

}  // namespace

size_t node_buffer_nodes(const GridSettings& s) {
  size_t nodes = default_node_buffer_nodes;
  if (const char* v = std::getenv("KELVANE_NODE_BUFFER")) {
    const long long n = std::atoll(v);
    if (n > 0) nodes = size_t(n);
  }
  const size_t column = size_t(s.nlat);
  const size_t grid = column * size_t(s.nlon);
  return std::max(column, std::min(nodes, grid));
}

int run_pipeline(GridSettings s, const GridOptions& values, ContourFileSet& files) {
  PipelineState st;
  st.s = s;
  st.values = &values;
  st.latitudes = row_latitudes(s, values.exact_positions);
  st.longitudes = column_longitudes(s, values.exact_positions);
  st.node_buffer.resize(node_buffer_nodes(s));
  start_chunks(st);
  PhaseTimer timer;

  // The crossings come from an index of the data set in memory. A data set
  // that does not load as a whole is searched by the walk over its files,
  // which fails (or not) exactly where it meets the fault.
  ContourIndex index;
  bool indexed = false;
  const int threads = run_thread_count();
  if (!walk_requested()) {
    ContourData data;
    std::string load_error;
    if (load_contour_data(files, data, &load_error)) {
      index = build_contour_index(std::move(data), threads);
      indexed = true;
    }
  }
  st.lines.s = s;
  st.lines.source = {&files, indexed ? &index : nullptr};
  st.lines.tolerance = float(values.attribute_step);
  st.lines.iso_v = values.IsoV;
  st.lines.latitudes = &st.latitudes;
  st.lines.longitudes = &st.longitudes;
  st.threads = indexed ? threads : 1;
  st.scratch.resize(size_t(st.threads));
  timer.lap("load");

  graphics_start();
  draw_initial_screen(s, values.spline_border);

  claim_pass_work_files();
  console_on_interrupt(remove_pass_work_files);
  st.temp1.reset(std::fopen(longitude_work_file, "wb"));
  if (!st.temp1) fatal_exit("Could not open 'temp1.d32' to write.");
  if (values.spline_border) border_latitude_edges(st);
  timer.lap("border");
  show_banner(Banner::processing_longitude);
  longitude_pass(st);
  timer.lap("longitude pass");
  if (std::fclose(st.temp1.release()) != 0)
    fatal_exit("Could not write to 'temp1.d32'.  Disk may be full.\n\n");

  st.temp2.reset(std::fopen(latitude_work_file, "wb"));
  if (!st.temp2) fatal_exit("Could not open 'temp2.d32' to write.");
  if (values.spline_border) border_longitude_edges(st);
  timer.lap("border");
  show_banner(Banner::processing_latitude);
  latitude_pass(st);
  timer.lap("latitude pass");
  if (std::fclose(st.temp2.release()) != 0)
    fatal_exit("Could not write to 'temp2.d32'.  Disk may be full.\n\n");

  show_banner(Banner::combining);
  combine_passes(st);
  timer.lap("combination");
  print_run_report(st);
  write_label_files(s, values, st.grid_max_z, st.grid_min_z);
  std::string error;
  if (!write_vrt_sidecar(s, values.output_name, &error)) fatal_exit(error);
  return 1;
}

}  // namespace kelvane
