#include "pipeline/border.h"

#include <cstdio>

#include "display/display.h"
#include "app/run_end.h"

namespace kelvane {

namespace {

// Writes one edge value at byte 8 * record + 4 * edge; false when it is not
// stored.
bool write_edge_value(std::FILE* f, int64_t record, int edge, float z) {
  if (std::fseek(f, long(8 * record + 4 * edge), SEEK_SET) != 0) return false;
  return std::fwrite(&z, sizeof z, 1, f) == 1;
}

// Splines one edge and writes its values into field `edge` of the records.
void write_edge(PipelineState& st, LineKind kind, float g, int edge, int64_t nodes,
                bool needs_three, const char* too_few, const char* unwritten) {
  LineNodes line;
  evaluate_line_at(st.lines, kind, g, nullptr, st.scratch[0], line);
  raise_line_failure(line.failure);
  if (needs_three && line.crossings_found < 3) fatal_exit(too_few);
  for (int64_t i = 0; i < nodes; ++i)
    if (!write_edge_value(st.border.get(), i, edge, line.z[size_t(i)])) fatal_exit(unwritten);
}

}  // namespace

void border_latitude_edges(PipelineState& st) {
  const GridSettings& s = st.s;
  show_banner(Banner::making_border);
  st.border.reset(std::fopen(border_work_file, "w+b"));
  if (!st.border) {
    restore_text_screen();
    std::fputs("Spline Border selected and 'temp file could not be opened.\n\n", stdout);
    end_run(exit_failure);
  }
  write_edge(st, LineKind::latitude_line, s.upper_left_lat, 0, s.nlon, true,
             "Not enough points at lat0", "Could not write Z for lat0.\n");
  write_edge(st, LineKind::latitude_line, s.lower_right_lat, 1, s.nlon, true,
             "Not enough points at lat1", "Could not write Z for lat1.\n");
  std::rewind(st.border.get());
}

void border_longitude_edges(PipelineState& st) {
  const GridSettings& s = st.s;
  show_banner(Banner::making_border);
  std::rewind(st.border.get());
  write_edge(st, LineKind::longitude_line, s.upper_left_lon, 0, s.nlat, false, nullptr,
             "Could not write Z for lon0.\n");
  write_edge(st, LineKind::longitude_line, s.lower_right_lon, 1, s.nlat, false, nullptr,
             "Could not write Z for lon1.\n");
  std::rewind(st.border.get());
}

BorderTable read_border_table(PipelineState& st, int64_t lines) {
  BorderTable t;
  if (!st.values->spline_border) return t;
  t.on = true;
  t.records.reserve(size_t(lines));
  for (int64_t i = 0; i < lines; ++i) {
    float v[2];
    if (std::fread(v, sizeof(float), 2, st.border.get()) < 2) break;
    t.records.push_back({v[0], v[1]});
  }
  return t;
}

void BorderTable::check_line(int64_t i) const {
  if (on && size_t(i) >= records.size()) fatal_exit("Could not read from 'border.tmp'.");
}

}  // namespace kelvane
