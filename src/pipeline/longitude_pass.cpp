#include "pipeline/longitude_pass.h"

#include <algorithm>

#include "display/display.h"
#include "interp/crossing_search.h"
#include "pipeline/border.h"
#include "pipeline/line_spline.h"
#include "run/run_end.h"

namespace {

// Writes the current chunk's rows into their places in "temp1.d32": row r of
// the chunk lands at record r * nlon + first_column, row_values floats each,
// with skip bytes between rows.
void write_chunk_rows(PipelineState& st, int64_t skip) {
  std::FILE* f = st.temp1.get();
  const ChunkState& c = st.chunk;
  const size_t records = size_t(c.row_values / 2);
  if (std::fseek(f, long(8 * c.first_column), SEEK_SET) != 0)
    fatal_exit("Could not write to 'temp1.d32'.  Disk may be full.\n\n");
  for (int64_t r = 0; r < st.s.nlat; ++r) {
    const NodeSample* row = st.node_buffer.data() + r * c.columns_per_chunk;
    if (records > 0 && std::fwrite(row, sizeof(NodeSample), records, f) < records)
      fatal_exit("Could not write to 'temp1.d32'.  Disk may be full.\n\n");
    if (skip != 0 && std::fseek(f, long(skip), SEEK_CUR) != 0)
      fatal_exit("Could not write to 'temp1.d32'.  Disk may be full.\n\n");
  }
}

// After longitude line i has filled its column of the chunk: saves the chunk
// when it is full.
void save_chunk(PipelineState& st, int64_t i) {
  ChunkState& c = st.chunk;
  ++c.column;
  if ((i + 1) % c.columns_per_chunk != 0) return;
  show_banner(Banner::saving_longitude);
  write_chunk_rows(st, 8 * (st.s.nlon - c.columns_per_chunk));
  c.column = 0;
  ++c.saved_chunks;
  c.first_column = c.saved_chunks * c.columns_per_chunk;
  if (c.first_column + c.columns_per_chunk > st.s.nlon)
    c.row_values = 2 * (st.s.nlon - c.first_column);
  show_banner(Banner::processing_longitude);
}

// After the last line: writes the part of the last chunk that no full save
// has written.
void save_last_chunk(PipelineState& st) {
  ChunkState& c = st.chunk;
  if (c.saved_chunks > 0 && c.row_values >= 2 * c.columns_per_chunk) return;
  show_banner(Banner::saving_longitude);
  write_chunk_rows(st, 8 * (st.s.nlon - c.row_values / 2));
}

}  // namespace

void start_chunks(PipelineState& st) {
  ChunkState& c = st.chunk;
  c = ChunkState{};
  c.columns_per_chunk = int64_t(st.node_buffer.size()) / st.s.nlat;
  c.row_values = 2 * std::min<int64_t>(c.columns_per_chunk, st.s.nlon);
}

void longitude_pass(PipelineState& st) {
  const RunSettings& s = st.s;
  progress_begin("longitude lines", s.nlon);
  for (int64_t i = 0; i < s.nlon; ++i) {
    const float lon = st.longitudes[size_t(i)];
    int n = find_crossings_at_longitude(*st.files, lon, st.crossings, crossing_limit);
    if (st.values->spline_border) {
      const BorderRecord b = read_border_record(st);
      n = append_border_entry(st, n, s.upper_left_lat, b.first);
      n = append_border_entry(st, n, s.lower_right_lat, b.second);
    }
    n = prepare_line_spline(st, n);
    float px = 0.0f, py = 0.0f, pz = MISSING_DATA_VALUE;
    for (int64_t j = 0; j < s.nlat; ++j) {
      const float lat = st.latitudes[size_t(j)];
      float z, distance;
      const int result = evaluate_line_spline(st, n, lat, &z, &distance);
      const ScreenPoint p = map_to_screen(s, lat, lon, z);
      plot_node(int(j), p.x, p.y, z, result, px, py, pz);
      if (result < 1 && z != MISSING_DATA_VALUE) ++st.longitude_violations;
      st.node_buffer[size_t(j * st.chunk.columns_per_chunk + st.chunk.column)] = {z, distance};
      px = p.x;
      py = p.y;
      pz = z;
    }
    save_chunk(st, i);
    progress_advance(i + 1);
  }
  save_last_chunk(st);
}
