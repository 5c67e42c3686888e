#include "pipeline/longitude_pass.h"

#include <algorithm>

#include "core/error.h"
#include "pipeline/pass_lines.h"

namespace kelvane {

namespace {

[[noreturn]] void temp1_not_written() {
  throw Error::framed(ErrorKind::output, "Could not write to 'temp1.d32'.  Disk may be full.\n\n");
}

// Writes the current chunk's rows into their places in "temp1.d32": row r of
// the chunk lands at record r * nlon + first_column, row_values floats each,
// with skip bytes between rows.
void write_chunk_rows(PipelineState& st, std::FILE* f, int64_t skip) {
  const ChunkState& c = st.chunk;
  const size_t records = size_t(c.row_values / 2);
  if (std::fseek(f, long(8 * c.first_column), SEEK_SET) != 0) temp1_not_written();
  for (int64_t r = 0; r < st.s.nlat; ++r) {
    const NodeSample* row = st.node_buffer.data() + r * c.columns_per_chunk;
    if (records > 0 && std::fwrite(row, sizeof(NodeSample), records, f) < records)
      temp1_not_written();
    if (skip != 0 && std::fseek(f, long(skip), SEEK_CUR) != 0) temp1_not_written();
  }
}

// After longitude line i has filled its column of the chunk: saves the chunk
// when it is full.
void save_chunk(PipelineState& st, std::FILE* f, int64_t i) {
  ChunkState& c = st.chunk;
  ++c.column;
  if ((i + 1) % c.columns_per_chunk != 0) return;
  st.observer->phase(Phase::saving_longitude);
  write_chunk_rows(st, f, 8 * (st.s.nlon - c.columns_per_chunk));
  c.column = 0;
  ++c.saved_chunks;
  c.first_column = c.saved_chunks * c.columns_per_chunk;
  if (c.first_column + c.columns_per_chunk > st.s.nlon)
    c.row_values = 2 * (st.s.nlon - c.first_column);
  st.observer->phase(Phase::longitude_lines);
}

// After the last line: writes the part of the last chunk that no full save
// has written.
void save_last_chunk(PipelineState& st, std::FILE* f) {
  ChunkState& c = st.chunk;
  if (c.saved_chunks > 0 && c.row_values >= 2 * c.columns_per_chunk) return;
  st.observer->phase(Phase::saving_longitude);
  write_chunk_rows(st, f, 8 * (st.s.nlon - c.row_values / 2));
}

}  // namespace

void start_chunks(PipelineState& st) {
  ChunkState& c = st.chunk;
  c = ChunkState{};
  c.columns_per_chunk = int64_t(st.node_buffer.size()) / st.s.nlat;
  c.row_values = 2 * std::min<int64_t>(c.columns_per_chunk, st.s.nlon);
}

int32_t longitude_pass(PipelineState& st, const BorderTable& border, std::FILE* temp1) {
  const int32_t violations = run_pass_lines(
      st, LineKind::longitude_line, "longitude lines", border,
      [&](int64_t i, const LineNodes& line) {
        for (int64_t j = 0; j < st.s.nlat; ++j)
          st.node_buffer[size_t(j * st.chunk.columns_per_chunk + st.chunk.column)] = {
              line.z[size_t(j)], line.distance[size_t(j)]};
        save_chunk(st, temp1, i);
      });
  save_last_chunk(st, temp1);
  return violations;
}

}  // namespace kelvane
