// The gridding run's state: one record, owned by the driver, lent to each
// phase in turn.
#pragma once

#include <cstdint>
#include <vector>

#include "core/grid_settings.h"
#include "core/work_files.h"
#include "input/contour_files.h"
#include "pipeline/border.h"
#include "pipeline/grid_line.h"
#include "pipeline/observer.h"

namespace kelvane {

// Grid lines first to end - 1 of a pass: the whole pass, or the part of it
// that a caller computes on its own.
struct LineRange {
  int64_t first = 0;
  int64_t end = 0;
  int64_t count() const { return end - first; }
};

// Where the longitude pass stands in filling and saving its column chunks.
// Columns are counted within the pass's range of longitude lines.
struct ChunkState {
  int64_t width = 0;              // columns of the range
  int64_t columns_per_chunk = 0;  // whole columns the node buffer holds
  int64_t first_column = 0;       // column of the chunk's column 0
  int64_t column = 0;             // column within the chunk being filled
  int64_t saved_chunks = 0;
  int64_t row_values = 0;  // float32 values written per row of a chunk (F)
};

struct PipelineState {
  GridSettings s;
  const GridOptions* options = nullptr;
  PipelineObserver* observer = nullptr;

  // The positions of the grid lines: latitudes[r] of row r, longitudes[c] of
  // column c, as every pass and border edge steps them.
  std::vector<float> latitudes;
  std::vector<float> longitudes;

  // What every grid line's evaluation reads, the worker threads, and one
  // scratch space per worker.
  LineContext lines;
  int threads = 1;
  std::vector<LineScratch> scratch;

  // The median length of the data set's segments in node spacings, for the
  // relaxation's weights (pipeline/relax.h).
  double median_segment = 1.0;

  // The longitude pass's columns, saved to its store a chunk at a time:
  // node_buffer_nodes nodes (whole columns), made only for a store that is
  // not written in place. The chunks are counted either way.
  size_t node_buffer_nodes = 0;
  std::vector<NodeSample> node_buffer;
  ChunkState chunk;
};

}  // namespace kelvane
