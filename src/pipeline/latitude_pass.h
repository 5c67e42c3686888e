// The latitude pass: every latitude line, north to south, splined as a
// function of longitude and evaluated at every column; one whole row of
// "temp2.d32" per line. Distances are stored times the cosine of the line's
// latitude, so that a difference of longitude counts as the same length in
// degrees of latitude.
#pragma once

#include <cstdio>

#include "pipeline/border.h"
#include "pipeline/pipeline_state.h"

namespace kelvane {

// Runs the pass into temp2, open for writing, and returns its isopleth
// violations.
int32_t latitude_pass(PipelineState& st, const BorderTable& border, std::FILE* temp2);

// The line factor: cos(latitude * degree_to_radian) in double, as float32.
float line_factor(float latitude);

}  // namespace kelvane
