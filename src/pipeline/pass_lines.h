// One pass over the grid lines of a kind, shared by the longitude and the
// latitude pass.
#pragma once

#include <cstdint>
#include <functional>

#include "pipeline/border.h"
#include "pipeline/grid_line.h"
#include "pipeline/pipeline_state.h"

namespace kelvane {

// One pass over the grid lines of a kind (longitude lines: nlon of them at
// nlat nodes; latitude lines: nlat at nlon nodes), or over the lines of a
// range of them. The lines are evaluated on
// the run's workers; on the calling thread, in line order, each is checked
// (the observer's stop request, a failure of its evaluation), its isopleth
// violations are counted, it is shown to the observer and handed to
// store(i, line) before the progress advances (counted from the range's
// first line). Returns the violations.
int32_t run_pass_lines(PipelineState& st, LineKind kind, const char* stage, LineRange range,
                       const BorderTable& border,
                       const std::function<void(int64_t i, const LineNodes& line)>& store);

}  // namespace kelvane
