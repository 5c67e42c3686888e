// The spline border: splines along the grid's four edges give every grid line
// two extra entries, one at each end, so that its spline spans the grid.
//
// "border.tmp" holds one record of two float32 per grid line, record i at
// byte 8 * i. The latitude edges (upper, then lower) write nlon records for
// the longitude pass; the longitude edges (left, then right) then overwrite
// records 0 to nlat - 1 for the latitude pass. Records from nlat on keep their
// latitude-edge values. An edge node beyond its edge's crossings stores
// MISSING_DATA_VALUE, and a border value equal to it is not appended to its
// line. The file is left on disk after the run.
#pragma once

#include <vector>

#include "pipeline/pipeline_state.h"

namespace kelvane {

// Creates "border.tmp" and fills it from the upper and lower latitude edges;
// leaves it positioned at its start.
void border_latitude_edges(PipelineState& st);

// Rewrites records 0 to nlat - 1 from the left and right longitude edges;
// leaves the file positioned at its start.
void border_longitude_edges(PipelineState& st);

// The border records of one pass, read in line order from the start of
// "border.tmp" before the pass's lines are evaluated.
struct BorderTable {
  bool on = false;
  std::vector<BorderEntries> records;  // as many as could be read

  // The entries of line i, or null without border (or past what was read).
  const BorderEntries* entries_of(int64_t i) const {
    return on && size_t(i) < records.size() ? &records[size_t(i)] : nullptr;
  }
  // Ends the run at line i when its record could not be read.
  void check_line(int64_t i) const;
};

// Reads the records of `lines` grid lines when the spline border is on.
BorderTable read_border_table(PipelineState& st, int64_t lines);

}  // namespace kelvane
