// One pass over the grid lines of a kind, shared by the longitude and the
// latitude pass.
#pragma once

#include <cstdint>
#include <functional>

#include "pipeline/border.h"
#include "pipeline/grid_line.h"
#include "pipeline/pipeline_state.h"

namespace kelvane {

// What a pass does with its lines beside checking, counting and showing
// them. A line's ring slot (line index within the range modulo
// pass_ring_slots) is its own from its evaluation until the whole block of
// lines it belongs to has been handed to `block_done`.
struct PassLineWork {
  // On the worker that evaluated line i of the grid, with its slot, when its
  // evaluation did not fail (a failed line is never handed on).
  std::function<void(int64_t i, int64_t slot, const LineNodes& line)> on_worker;
  // On the worker that evaluated a whole block of consecutive lines, after
  // the last of them (and on_worker for each): lines first to end - 1 of the
  // grid at lines[0] to lines[end - first - 1]; a line whose evaluation
  // failed is among them, marked so.
  std::function<void(int64_t first, int64_t end, const LineNodes* lines)> on_worker_block;
  // On the calling thread, in line order, after the observer has seen the
  // line and before the progress advances.
  std::function<void(int64_t i, int64_t slot, const LineNodes& line)> in_order;
  // On the calling thread, after the last line of each block of consecutive
  // lines (and of the range): lines first to end - 1 of the grid, in slots
  // first_slot to first_slot + (end - first) - 1.
  std::function<void(int64_t first, int64_t end, int64_t first_slot)> block_done;
};

// The ring slots of a pass over lines of `kind` on st's workers.
int64_t pass_ring_slots(const PipelineState& st, LineKind kind);

// One pass over the grid lines of a kind (longitude lines: nlon of them at
// nlat nodes; latitude lines: nlat at nlon nodes), or over the lines of a
// range of them. The lines are evaluated on the run's workers, which also
// count each line's isopleth violations and run work.on_worker (and
// work.on_worker_block); on the
// calling thread, in line order, each is checked (the observer's stop
// request, a failure of its evaluation), shown to the observer and handed to
// work.in_order before the progress advances (counted from the range's first
// line). Returns the violations.
int32_t run_pass_lines(PipelineState& st, LineKind kind, const char* stage, LineRange range,
                       const BorderTable& border, const PassLineWork& work);

// The same with only an in-order store(i, line).
int32_t run_pass_lines(PipelineState& st, LineKind kind, const char* stage, LineRange range,
                       const BorderTable& border,
                       const std::function<void(int64_t i, const LineNodes& line)>& store);

}  // namespace kelvane
