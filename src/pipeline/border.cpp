#include "pipeline/border.h"

#include <cstdio>

#include "display/display.h"
#include "interp/crossing_search.h"
#include "pipeline/line_spline.h"
#include "run/run_end.h"

namespace {

// Writes one edge value at byte 8 * record + 4 * edge; false when it is not
// stored.
bool write_edge_value(std::FILE* f, int64_t record, int edge, float z) {
  if (std::fseek(f, long(8 * record + 4 * edge), SEEK_SET) != 0) return false;
  return std::fwrite(&z, sizeof z, 1, f) == 1;
}

}  // namespace

void border_latitude_edges(PipelineState& st) {
  const RunSettings& s = st.s;
  show_banner(Banner::making_border);
  st.border.reset(std::fopen(border_work_file, "w+b"));
  if (!st.border) {
    restore_text_screen();
    std::fputs("Spline Border selected and 'temp file could not be opened.\n\n", stdout);
    end_run(exit_failure);
  }
  const float edge_latitudes[2] = {s.upper_left_lat, s.lower_right_lat};
  for (int k = 0; k < 2; ++k) {
    int n = find_crossings_at_latitude(*st.files, edge_latitudes[k], st.crossings, crossing_limit);
    if (n < 3) fatal_exit(k == 0 ? "Not enough points at lat0" : "Not enough points at lat1");
    n = prepare_line_spline(st, n);
    for (int64_t i = 0; i < s.nlon; ++i) {
      float z, distance;
      evaluate_line_spline(st, n, st.longitudes[size_t(i)], &z, &distance);
      if (!write_edge_value(st.border.get(), i, k, z))
        fatal_exit(k == 0 ? "Could not write Z for lat0.\n" : "Could not write Z for lat1.\n");
    }
  }
  std::rewind(st.border.get());
}

void border_longitude_edges(PipelineState& st) {
  const RunSettings& s = st.s;
  show_banner(Banner::making_border);
  std::rewind(st.border.get());
  const float edge_longitudes[2] = {s.upper_left_lon, s.lower_right_lon};
  for (int k = 0; k < 2; ++k) {
    int n =
        find_crossings_at_longitude(*st.files, edge_longitudes[k], st.crossings, crossing_limit);
    n = prepare_line_spline(st, n);
    for (int64_t j = 0; j < s.nlat; ++j) {
      float z, distance;
      evaluate_line_spline(st, n, st.latitudes[size_t(j)], &z, &distance);
      if (!write_edge_value(st.border.get(), j, k, z))
        fatal_exit(k == 0 ? "Could not write Z for lon0.\n" : "Could not write Z for lon1.\n");
    }
  }
  std::rewind(st.border.get());
}

BorderRecord read_border_record(PipelineState& st) {
  float v[2];
  if (std::fread(v, sizeof(float), 2, st.border.get()) < 2)
    fatal_exit("Could not read from 'border.tmp'.");
  return {v[0], v[1]};
}
