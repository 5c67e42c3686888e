// The combination of the two passes into the output grid and the byte image.
//
// Node by node, with z1, d1 from the longitude pass and z2, d2 from the
// latitude pass, the first rule that applies gives the value:
//   1. d1 < 0 and d2 < 0: MISSING_DATA_VALUE (counted as coincided)
//   2. d1 < 0: z2        3. d2 < 0: z1        4. d1 = 0: z1        5. d2 = 0: z2
//   6. (z1 * d2^4 + z2 * d1^4) / (d1^4 + d2^4), the fourth powers as squares
//      of squares, in double, rounded to float32.
// Each pass's value is thus weighted by the fourth power of the other pass's
// distance: inverse-distance weighting with exponent 4. A sample without
// value never enters rule 6, with or without the spline border.
#pragma once

#include <cstdint>

#include "pipeline/pass_store.h"
#include "pipeline/pipeline_state.h"

namespace kelvane {

// The combined value of one node; counts coincided nodes in *coincided.
float combine_node(float z1, float d1, float z2, float d2, int32_t* coincided);

// The byte of value v on the scale from min_z (0) to min_z + range (255):
// truncated toward zero, low eight bits kept, so values outside the range
// (the missing value among them) wrap. range is max_z - min_z rounded to
// float32; with a range of 0, and for a value that is not finite, the byte
// is 0.
uint8_t image_byte(float v, float min_z, float range);

// The grid's range (both ends MISSING_DATA_VALUE when no node has a value)
// and the nodes that neither pass gave a value.
struct CombinedGrid {
  float max_z = MISSING_DATA_VALUE;
  float min_z = MISSING_DATA_VALUE;
  int64_t coincided = 0;
};

// Combines the grid rows `rows`, read in order from the two passes' stores
// (open for reading, holding those rows), into out, and ends out. A store
// that ends early ends the combination with an Error that names it, after
// the complete rows before have been written.
CombinedGrid combine_rows(PipelineState& st, LineRange rows, PassStore& longitude,
                          PassStore& latitude, GridSink& out);

// Adds the combination of the next block of rows to that of the rows before
// it: the counts add up and the range is the one a scan of all the rows in
// order would find.
void add_combined_rows(CombinedGrid& total, const CombinedGrid& next);

}  // namespace kelvane
