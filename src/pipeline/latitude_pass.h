// The latitude pass: every latitude line, north to south, splined as a
// function of longitude and evaluated at every column; one whole row of
// "temp2.d32" per line. Distances are stored times the cosine of the line's
// latitude, so that a difference of longitude counts as the same length in
// degrees of latitude.
#pragma once

#include "pipeline/pipeline_state.h"

namespace kelvane {

// Runs the pass. "temp2.d32" must be open for writing (and "border.tmp"
// positioned at its start when the spline border is on).
void latitude_pass(PipelineState& st);

// The line factor: cos(latitude * degree_to_radian) in double, as float32.
float line_factor(float latitude);

}  // namespace kelvane
