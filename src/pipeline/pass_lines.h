// One pass over the grid lines of a kind, shared by the longitude and the
// latitude pass.
#pragma once

#include <cstdint>
#include <functional>

#include "pipeline/grid_line.h"
#include "pipeline/pipeline_state.h"

namespace kelvane {

// One pass over the grid lines of a kind (longitude lines: nlon of them at
// nlat nodes; latitude lines: nlat at nlon nodes). The lines are evaluated on
// the run's workers; on the main thread, in line order, each is checked (its
// border record, the Esc poll, a failure of its evaluation), drawn on the
// progress screen with its isopleth violations added to *violations, and
// handed to store(i, line) before the progress line advances.
void run_pass_lines(PipelineState& st, LineKind kind, const char* phase, int32_t* violations,
                    const std::function<void(int64_t i, const LineNodes& line)>& store);

}  // namespace kelvane
