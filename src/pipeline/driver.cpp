#include "pipeline/driver.h"

#include <algorithm>
#include <cstdlib>

#include "display/display.h"
#include "pipeline/border.h"
#include "pipeline/combine.h"
#include "pipeline/grid_positions.h"
#include "pipeline/labels.h"
#include "pipeline/latitude_pass.h"
#include "pipeline/longitude_pass.h"
#include "pipeline/pipeline_state.h"
#include "pipeline/run_report.h"
#include "pipeline/vrt_sidecar.h"
#include "platform/console.h"
#include "run/run_end.h"

size_t node_buffer_nodes(const RunSettings& s) {
  size_t nodes = default_node_buffer_nodes;
  if (const char* v = std::getenv("KELVANE_NODE_BUFFER")) {
    const long long n = std::atoll(v);
    if (n > 0) nodes = size_t(n);
  }
  const size_t column = size_t(s.nlat);
  const size_t grid = column * size_t(s.nlon);
  return std::max(column, std::min(nodes, grid));
}

int run_pipeline(RunSettings s, const RunValues& values, ContourFileSet& files) {
  PipelineState st;
  st.s = s;
  st.values = &values;
  st.files = &files;
  st.tolerance = float(values.attribute_step);
  st.latitudes = row_latitudes(s, values.exact_positions);
  st.longitudes = column_longitudes(s, values.exact_positions);
  st.node_buffer.resize(node_buffer_nodes(s));
  start_chunks(st);

  graphics_start();
  draw_initial_screen(s, values.spline_border);

  claim_pass_work_files();
  console_on_interrupt(remove_pass_work_files);
  st.temp1.reset(std::fopen(longitude_work_file, "wb"));
  if (!st.temp1) fatal_exit("Could not open 'temp1.d32' to write.");
  if (values.spline_border) border_latitude_edges(st);
  show_banner(Banner::processing_longitude);
  longitude_pass(st);
  if (std::fclose(st.temp1.release()) != 0)
    fatal_exit("Could not write to 'temp1.d32'.  Disk may be full.\n\n");

  st.temp2.reset(std::fopen(latitude_work_file, "wb"));
  if (!st.temp2) fatal_exit("Could not open 'temp2.d32' to write.");
  if (values.spline_border) border_longitude_edges(st);
  show_banner(Banner::processing_latitude);
  latitude_pass(st);
  if (std::fclose(st.temp2.release()) != 0)
    fatal_exit("Could not write to 'temp2.d32'.  Disk may be full.\n\n");

  show_banner(Banner::combining);
  combine_passes(st);
  print_run_report(st);
  write_label_files(s, values, st.grid_max_z, st.grid_min_z);
  std::string error;
  if (!write_vrt_sidecar(s, values.output_name, &error)) fatal_exit(error);
  return 1;
}
