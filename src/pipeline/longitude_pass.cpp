#include "pipeline/longitude_pass.h"

#include <algorithm>

#include "pipeline/pass_lines.h"

namespace kelvane {

namespace {

// Writes the current chunk's rows into their places in the store: row r of
// the chunk lands at record r * width + first_column, row_values floats each.
// A store written in place already holds them.
void write_chunk_rows(PipelineState& st, PassStore& out) {
  if (out.records_in_place()) return;
  const ChunkState& c = st.chunk;
  const size_t records = size_t(c.row_values / 2);
  for (int64_t r = 0; r < st.s.nlat; ++r)
    out.write(r * c.width + c.first_column, st.node_buffer.data() + r * c.columns_per_chunk,
              records);
}

// After the k-th line of the range has filled its column of the chunk: saves
// the chunk when it is full.
void save_chunk(PipelineState& st, PassStore& out, int64_t k) {
  ChunkState& c = st.chunk;
  ++c.column;
  if ((k + 1) % c.columns_per_chunk != 0) return;
  st.observer->phase(Phase::saving_longitude);
  write_chunk_rows(st, out);
  c.column = 0;
  ++c.saved_chunks;
  c.first_column = c.saved_chunks * c.columns_per_chunk;
  if (c.first_column + c.columns_per_chunk > c.width) c.row_values = 2 * (c.width - c.first_column);
  st.observer->phase(Phase::longitude_lines);
}

// After the last line: writes the part of the last chunk that no full save
// has written.
void save_last_chunk(PipelineState& st, PassStore& out) {
  ChunkState& c = st.chunk;
  if (c.saved_chunks > 0 && c.row_values >= 2 * c.columns_per_chunk) return;
  st.observer->phase(Phase::saving_longitude);
  write_chunk_rows(st, out);
}

}  // namespace

void start_chunks(PipelineState& st, int64_t width) {
  ChunkState& c = st.chunk;
  c = ChunkState{};
  c.width = width;
  c.columns_per_chunk = int64_t(st.node_buffer_nodes) / st.s.nlat;
  c.row_values = 2 * std::min<int64_t>(c.columns_per_chunk, width);
}

int32_t longitude_pass(PipelineState& st, const BorderTable& border, LineRange columns,
                       PassStore& out) {
  start_chunks(st, columns.count());
  const int64_t nlat = st.s.nlat;
  const int64_t width = columns.count();
  NodeSample* const records = out.records_in_place();
  PassLineWork work;
  if (records) {
    // Each worker puts the block of lines it evaluated straight into their
    // columns, row by row, so that each row's part of the block is written
    // at once.
    work.on_worker_block = [&](int64_t first, int64_t end, const LineNodes* lines) {
      NodeSample* block = records + (first - columns.first);
      const int64_t count = end - first;
      for (int64_t k = 0; k < count; ++k)
        if (lines[k].failure != LineFailure::none) return;  // the pass fails there
      for (int64_t j = 0; j < nlat; ++j) {
        NodeSample* row = block + j * width;
        for (int64_t k = 0; k < count; ++k)
          row[k] = {lines[k].z[size_t(j)], lines[k].distance[size_t(j)]};
      }
    };
  } else {
    st.node_buffer.resize(st.node_buffer_nodes);
  }
  work.in_order = [&](int64_t i, int64_t, const LineNodes& line) {
    if (!records)
      for (int64_t j = 0; j < nlat; ++j)
        st.node_buffer[size_t(j * st.chunk.columns_per_chunk + st.chunk.column)] = {
            line.z[size_t(j)], line.distance[size_t(j)]};
    save_chunk(st, out, i - columns.first);
  };
  const int32_t violations =
      run_pass_lines(st, LineKind::longitude_line, "longitude lines", columns, border, work);
  save_last_chunk(st, out);
  return violations;
}

}  // namespace kelvane
