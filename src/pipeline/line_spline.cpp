/*
 * Readies the crossings held in the pipeline state for their spline; border entries must be
 * appended before prepare_line_spline orders them.
 */
#include "pipeline/line_spline.h"

#include "interp/crossing_order.h"
#include "interp/spline.h"

int prepare_line_spline(PipelineState& st, int n) {
  if (n <= 2) return n;
  n = order_crossings(st.crossings, n);
  // Merging may lower n, so the spline takes the count after it.
  spline_setup(st.crossings.positions.data(), st.crossings.values.data(), n, natural_end_slope,
               natural_end_slope, st.second_derivs.data(), st.work.data(), st.s.flex);
  return n;
}

int append_border_entry(PipelineState& st, int n, float position, float value) {
  if (value == MISSING_DATA_VALUE) return n;
  st.crossings.positions[n] = position;
  st.crossings.values[n] = value;
  return n + 1;
}
