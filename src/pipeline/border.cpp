#include "pipeline/border.h"

#include <cstdio>

#include "core/error.h"
#include "core/work_files.h"
#include "pipeline/pipeline_state.h"

namespace kelvane {

namespace {

// Writes one edge value at byte 8 * record + 4 * edge; false when it is not
// stored.
bool write_edge_value(std::FILE* f, int64_t record, int edge, float z) {
  if (std::fseek(f, long(8 * record + 4 * edge), SEEK_SET) != 0) return false;
  return std::fwrite(&z, sizeof z, 1, f) == 1;
}

// Splines one edge and stores its values into field `edge` of the records,
// in memory and in the file.
void write_edge(PipelineState& st, BorderFile& border, BorderTable& table, LineKind kind, float g,
                int edge, int64_t nodes, bool needs_three, const char* too_few,
                const char* unwritten) {
  LineNodes line;
  evaluate_line_at(st.lines, kind, g, nullptr, st.scratch[0], line);
  raise_line_failure(line.failure, kind, g, -1, st.lines.max_crossings);
  if (needs_three && line.crossings_found < 3) throw Error::framed(ErrorKind::border, too_few);
  for (int64_t i = 0; i < nodes; ++i) {
    const float z = line.z[size_t(i)];
    if (border.file && !write_edge_value(border.file.get(), i, edge, z))
      throw Error::framed(ErrorKind::output, unwritten);
    BorderEntries& record = table.records[size_t(i)];
    (edge == 0 ? record.first : record.second) = z;
  }
  // A full disk shows when the buffered values reach the file.
  if (border.file && std::fflush(border.file.get()) != 0)
    throw Error::framed(ErrorKind::output, unwritten);
}

}  // namespace

BorderTable border_latitude_edges(PipelineState& st, BorderFile& border) {
  const GridSettings& s = st.s;
  st.observer->phase(Phase::making_border);
  // The program hands in its claimed file open; other callers have it
  // opened by name.
  if (border.name && !border.file) border.file.reset(std::fopen(border.name, "w+b"));
  if (border.name && !border.file)
    throw Error(ErrorKind::output,
                "Spline Border selected and 'temp file could not be opened.\n\n");
  BorderTable table{true, std::vector<BorderEntries>(size_t(s.nlon))};
  write_edge(st, border, table, LineKind::latitude_line, s.upper_left_lat, 0, s.nlon, true,
             "Not enough points at lat0", "Could not write Z for lat0.\n");
  write_edge(st, border, table, LineKind::latitude_line, s.lower_right_lat, 1, s.nlon, true,
             "Not enough points at lat1", "Could not write Z for lat1.\n");
  return table;
}

BorderTable border_longitude_edges(PipelineState& st, BorderFile& border) {
  const GridSettings& s = st.s;
  st.observer->phase(Phase::making_border);
  BorderTable table{true, std::vector<BorderEntries>(size_t(s.nlat))};
  write_edge(st, border, table, LineKind::longitude_line, s.upper_left_lon, 0, s.nlat, false,
             nullptr, "Could not write Z for lon0.\n");
  write_edge(st, border, table, LineKind::longitude_line, s.lower_right_lon, 1, s.nlat, false,
             nullptr, "Could not write Z for lon1.\n");
  return table;
}

}  // namespace kelvane
