// The spline border: splines along the grid's four edges give every grid line
// two extra entries, one at each end, so that its spline spans the grid.
//
// "border.tmp" holds one record of two float32 per grid line, record i at
// byte 8 * i. The latitude edges (upper, then lower) write nlon records for
// the longitude pass; the longitude edges (left, then right) then overwrite
// records 0 to nlat - 1 for the latitude pass. Records from nlat on keep their
// latitude-edge values. An edge node beyond its edge's crossings stores
// MISSING_DATA_VALUE. The file is left on disk after the run.
#pragma once

#include "pipeline/pipeline_state.h"

struct BorderRecord {
  float first;   // upper edge (longitude pass) or left edge (latitude pass)
  float second;  // lower edge or right edge
};

// Creates "border.tmp" and fills it from the upper and lower latitude edges;
// leaves it positioned at its start.
void border_latitude_edges(PipelineState& st);

// Rewrites records 0 to nlat - 1 from the left and right longitude edges;
// leaves the file positioned at its start.
void border_longitude_edges(PipelineState& st);

// Reads the next record, in line order; ends the run when it is short.
BorderRecord read_border_record(PipelineState& st);
