// The latitude pass: every latitude line, north to south, splined as a
// function of longitude and evaluated at every column; one whole row of its
// store per line. Distances are stored times the cosine of the line's
// latitude, so that a difference of longitude counts as the same length in
// degrees of latitude.
#pragma once

#include "pipeline/border.h"
#include "pipeline/pass_store.h"
#include "pipeline/pipeline_state.h"

namespace kelvane {

// Runs the pass over the latitude lines of `rows` into out, open for
// writing, and returns its isopleth violations. Row i - rows.first of out is
// latitude line i.
int32_t latitude_pass(PipelineState& st, const BorderTable& border, LineRange rows, PassStore& out);

// The line factor: cos(latitude * degree_to_radian) in double, as float32.
float line_factor(float latitude);

}  // namespace kelvane
