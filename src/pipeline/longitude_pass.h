// The longitude pass: every longitude line, west to east, splined as a
// function of latitude and evaluated at every row, into its store in chunks
// of whole columns.
#pragma once

#include "pipeline/border.h"
#include "pipeline/pass_store.h"
#include "pipeline/pipeline_state.h"

namespace kelvane {

// Sets up the chunk state for the node buffer's size and a range of `width`
// longitude lines.
void start_chunks(PipelineState& st, int64_t width);

// Runs the pass over the longitude lines of `columns` into out, open for
// writing, including the final save of the last chunk, and returns its
// isopleth violations. Record r * columns.count() + (i - columns.first) of
// out is the node of row r on longitude line i.
int32_t longitude_pass(PipelineState& st, const BorderTable& border, LineRange columns,
                       PassStore& out);

}  // namespace kelvane
