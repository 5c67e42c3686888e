// The spline border: splines along the grid's four edges give every grid line
// two extra entries, one at each end, so that its spline spans the grid.
//
// The edges' values are kept in memory for the passes and also written to
// "border.tmp", which stays on disk after the run: one record of two float32
// per grid line, record i at byte 8 * i. The latitude edges (upper, then
// lower) write nlon records for the longitude pass; the longitude edges (left,
// then right) then overwrite records 0 to nlat - 1 for the latitude pass.
// Records from nlat on keep their latitude-edge values. An edge node beyond
// its edge's crossings stores MISSING_DATA_VALUE, and a border value equal to
// it is not appended to its line.
#pragma once

#include <cstdint>
#include <vector>

#include "core/file_handle.h"
#include "core/work_files.h"
#include "pipeline/grid_line.h"

namespace kelvane {

struct PipelineState;

// The border entries of one pass's lines.
struct BorderTable {
  bool on = false;
  std::vector<BorderEntries> records;

  // The entries of line i, or null without border.
  const BorderEntries* entries_of(int64_t i) const {
    return on && size_t(i) < records.size() ? &records[size_t(i)] : nullptr;
  }
};

// "border.tmp", open while the border's edges are written (the program opens
// its claimed file beforehand). Without a name the edges' values are only
// kept in memory, in the passes' tables.
struct BorderFile {
  const char* name = border_work_file;
  FileHandle file;
};

// Fills the border file (when it has a name; opened by name unless it is
// open already) from the upper and lower latitude edges; returns their
// values, the table of the longitude pass.
BorderTable border_latitude_edges(PipelineState& st, BorderFile& border);

// Rewrites records 0 to nlat - 1 from the left and right longitude edges;
// returns their values, the table of the latitude pass.
BorderTable border_longitude_edges(PipelineState& st, BorderFile& border);

}  // namespace kelvane
