// The longitude pass: every longitude line, west to east, splined as a
// function of latitude and evaluated at every row, into "temp1.d32" in
// chunks of whole columns.
#pragma once

#include "pipeline/pipeline_state.h"

namespace kelvane {

// Sets up the chunk state for the node buffer's size.
void start_chunks(PipelineState& st);

// Runs the pass, including the final save of the last chunk. "temp1.d32"
// must be open for writing (and "border.tmp" positioned at its start when
// the spline border is on).
void longitude_pass(PipelineState& st);

}  // namespace kelvane
