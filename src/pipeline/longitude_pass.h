// The longitude pass: every longitude line, west to east, splined as a
// function of latitude and evaluated at every row, into "temp1.d32" in
// chunks of whole columns.
#pragma once

#include <cstdio>

#include "pipeline/border.h"
#include "pipeline/pipeline_state.h"

namespace kelvane {

// Sets up the chunk state for the node buffer's size.
void start_chunks(PipelineState& st);

// Runs the pass into temp1, open for writing, including the final save of the
// last chunk, and returns its isopleth violations.
int32_t longitude_pass(PipelineState& st, const BorderTable& border, std::FILE* temp1);

}  // namespace kelvane
