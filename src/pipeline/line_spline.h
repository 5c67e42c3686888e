// The road every grid line takes once its crossings (and border entries) are
// in the crossing list: order and merge, then the spline with natural ends.
#pragma once

#include "interp/spline.h"
#include "pipeline/pipeline_state.h"

// Orders and merges the first n crossings and sets up the spline when there
// are more than two; returns the count to evaluate with (n itself otherwise,
// for which every evaluation gives no value).
int prepare_line_spline(PipelineState& st, int n);

// Evaluates the prepared spline of n crossings at position x; returns the
// result of splint.
inline int evaluate_line_spline(const PipelineState& st, int n, float x, float* z,
                                float* distance) {
  return splint(st.crossings.positions.data(), st.crossings.values.data(), st.second_derivs.data(),
                n, x, z, distance, st.tolerance, st.values->IsoV);
}

// Appends a border entry at position unless its value is the missing-data
// marker, which would enter the spline as an elevation; returns the new count.
int append_border_entry(PipelineState& st, int n, float position, float value);
