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
#include <functional>

#include "pipeline/border.h"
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

// The range and the coincided count of a run of nodes, in node order: the
// first of equal extremes is kept, as a scan of the whole grid keeps it.
// Runs that follow one another add up by adding each one's max, then its
// min, in their order.
struct CombinedRange {
  bool has_value = false;
  float max = MISSING_DATA_VALUE;
  float min = MISSING_DATA_VALUE;
  int32_t coincided = 0;
  void add(float v) {
    if (v == MISSING_DATA_VALUE) return;
    if (!has_value) {
      has_value = true;
      max = min = v;
    } else {
      if (v > max) max = v;
      if (v < min) min = v;
    }
  }
};

// Combines `count` nodes: longitude samples a with the latitude pass's
// values z2 and distances d2, into values and image bytes (on the scale of
// image_byte from min_z over range), adding each value to *range and the
// coincided nodes to range->coincided.
void combine_nodes(const NodeSample* a, const float* z2, const float* d2, size_t count, float min_z,
                   float range, float* values, uint8_t* image, CombinedRange* value_range);

// Combines the grid rows `rows`, read in order from the two passes' stores
// (open for reading, holding those rows), into out, and ends out. A store
// that ends early ends the combination with an Error that names it, after
// the complete rows before have been written.
CombinedGrid combine_rows(PipelineState& st, LineRange rows, PassStore& longitude,
                          PassStore& latitude, GridSink& out);

// Writes `nodes` values of the grid (whole rows, row-major) into out with
// their image bytes, in blocks, and ends out; returns their range as the
// combination finds it (coincided is not counted).
CombinedGrid write_grid_values(PipelineState& st, const float* values, size_t nodes, GridSink& out);

// The latitude pass over `rows` with the combination made as it goes, for a
// longitude store whose records are in memory (records_in_place), holding
// the rows of the range. The worker that evaluates latitude line i combines
// it at once with row i - rows.first of the longitude store into that row of
// the grid and the image (in place when the sink allows it) with the row's
// range and coincided count; on the calling thread the finished rows are
// taken in order, their counts added (the first of equal extremes kept, as
// a full scan keeps it) and each block of rows handed to the sink. The
// latitude samples are never stored.
//
// The sink is started when the pass starts. What the observer sees, and
// every value, is what latitude_pass followed by combine_rows give: the
// pass's calls, then the caller's between(), then the combination's
// progress. A failure of the sink (to start, to take rows, to end) is
// reported where combine_rows reports it: after the pass and between(),
// when the combination's progress reaches the block of rows it failed in.
// *latitude_violations receives the pass's violations.
CombinedGrid latitude_pass_combined(PipelineState& st, const BorderTable& border, LineRange rows,
                                    PassStore& longitude, GridSink& out,
                                    const std::function<void()>& between,
                                    int32_t* latitude_violations);

// Adds the combination of the next block of rows to that of the rows before
// it: the counts add up and the range is the one a scan of all the rows in
// order would find.
void add_combined_rows(CombinedGrid& total, const CombinedGrid& next);

}  // namespace kelvane
