#include "pipeline/latitude_pass.h"

#include <cmath>
#include <vector>

#include "display/display.h"
#include "interp/crossing_search.h"
#include "pipeline/border.h"
#include "pipeline/line_spline.h"
#include "run/run_end.h"

float line_factor(float latitude) {
  return float(std::cos(double(latitude) * degree_to_radian));
}

void latitude_pass(PipelineState& st) {
  const RunSettings& s = st.s;
  std::vector<NodeSample> row(size_t(s.nlon));
  progress_begin("latitude lines", s.nlat);
  for (int64_t i = 0; i < s.nlat; ++i) {
    const float lat = st.latitudes[size_t(i)];
    const float c = line_factor(lat);
    int n = find_crossings_at_latitude(*st.files, lat, st.crossings, crossing_limit);
    if (st.values->spline_border) {
      const BorderRecord b = read_border_record(st);
      n = append_border_entry(st, n, s.upper_left_lon, b.first);
      n = append_border_entry(st, n, s.lower_right_lon, b.second);
    }
    n = prepare_line_spline(st, n);
    float px = 0.0f, py = 0.0f, pz = MISSING_DATA_VALUE;
    for (int64_t j = 0; j < s.nlon; ++j) {
      const float lon = st.longitudes[size_t(j)];
      float z, distance;
      const int result = evaluate_line_spline(st, n, lon, &z, &distance);
      const ScreenPoint p = map_to_screen(s, lat, lon, z);
      plot_node(int(j), p.x, p.y, z, result, px, py, pz);
      if (result < 1 && z != MISSING_DATA_VALUE) ++st.latitude_violations;
      row[size_t(j)] = {z, c * distance};
      px = p.x;
      py = p.y;
      pz = z;
    }
    const size_t records = size_t(s.nlon);
    if (std::fwrite(row.data(), sizeof(NodeSample), records, st.temp2.get()) < records)
      fatal_exit("Could not write to 'temp2.d32'.  Disk may be full.\n\n");
    progress_advance(i + 1);
  }
}
