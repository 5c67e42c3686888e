/*
 * Runs a pass by giving run_lines_in_order two callbacks that share a ring of evaluated lines. The
 * compute callback fills a slot on a worker; the consume callback reads it on the calling thread,
 * in line order. Neither locks the ring, because a slot is refilled only after the block that last
 * used it has been consumed.
 */
#include "pipeline/pass_lines.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/error.h"
#include "pipeline/ordered_lines.h"

namespace kelvane {

namespace {

// Nodes with a value that broke their isopleth limits.
int32_t count_violations(const LineNodes& line) {
  int32_t violations = 0;
  for (size_t j = 0; j < line.z.size(); ++j)
    if (line.result[j] < 1 && line.z[j] != MISSING_DATA_VALUE) ++violations;
  return violations;
}

int64_t nodes_per_line(const PipelineState& st, LineKind kind) {
  return kind == LineKind::longitude_line ? st.s.nlat : st.s.nlon;
}

}  // namespace

// Uses the same line_blocks call as run_pass_lines, so arrays sized by it match the slots handed
// to the callbacks. With 1000 nodes per line and 4 threads, a block is 32768 / 1000 = 32 lines and
// the window 32 * 3 * 4 = 384 slots.
int64_t pass_ring_slots(const PipelineState& st, LineKind kind) {
  return line_blocks(nodes_per_line(st, kind), st.threads).window;
}

int32_t run_pass_lines(PipelineState& st, LineKind kind, const char* stage, LineRange range,
                       const BorderTable& border, const PassLineWork& work) {
  const bool longitude_lines = kind == LineKind::longitude_line;
  const int64_t lines = range.count();
  const std::vector<float>& positions = longitude_lines ? st.longitudes : st.latitudes;
  const std::vector<float>& along = longitude_lines ? st.latitudes : st.longitudes;
  const LineBlocks blocks = line_blocks(nodes_per_line(st, kind), st.threads);
  std::vector<LineNodes> ring(static_cast<size_t>(blocks.window));
  std::vector<int32_t> ring_violations(ring.size());
  PipelineObserver& observer = *st.observer;
  int32_t violations = 0;
  observer.progress_begin(stage, lines);
  observer.lines_begin(kind, lines, st.threads);
  run_lines_in_order(
      lines, st.threads, blocks.block, blocks.window,
      [&](int64_t k, int worker) {
        const int64_t i = range.first + k;
        const int64_t slot = k % blocks.window;
        LineNodes& line = ring[size_t(slot)];
        evaluate_grid_line(st.lines, kind, i, border.entries_of(i), st.scratch[size_t(worker)],
                           line);
        // A failure is left in the slot, not thrown, so the calling thread raises it in line
        // order.
        if (line.failure == LineFailure::none) {
          ring_violations[size_t(slot)] = count_violations(line);
          std::as_const(observer).prepare_line_at({k, worker}, kind, positions[size_t(i)], along,
                                                  line);
          if (work.on_worker) work.on_worker(i, slot, line);
        }
        // The worker that takes a block evaluates all its lines in order.
        if (work.on_worker_block && ((k + 1) % blocks.block == 0 || k + 1 == lines)) {
          // With 100 lines in blocks of 32, k = 99 ends a short block with first = 99 - 3 = 96.
          // The window is a multiple of the block, so a block's slots never wrap around the ring.
          const int64_t first = k - k % blocks.block;
          work.on_worker_block(range.first + first, i + 1, &ring[size_t(first % blocks.window)]);
        }
      },
      [&](int64_t k) {
        const int64_t i = range.first + k;
        const int64_t slot = k % blocks.window;
        const LineNodes& line = ring[size_t(slot)];
        if (observer.stop_requested()) throw Error(ErrorKind::cancelled, "");
        // Must come before the sum below: a failed line leaves its ring_violations slot unset or
        // holding an earlier line's count.
        raise_line_failure(line.failure, kind, positions[size_t(i)], i, st.lines.max_crossings);
        violations += ring_violations[size_t(slot)];
        observer.line(kind, positions[size_t(i)], along, line);
        if (work.in_order) work.in_order(i, slot, line);
        observer.progress(k + 1);
        if (work.block_done && ((k + 1) % blocks.block == 0 || k + 1 == lines)) {
          const int64_t first = k - k % blocks.block;
          work.block_done(range.first + first, i + 1, first % blocks.window);
        }
      });
  return violations;
}

int32_t run_pass_lines(PipelineState& st, LineKind kind, const char* stage, LineRange range,
                       const BorderTable& border,
                       const std::function<void(int64_t i, const LineNodes& line)>& store) {
  // The lambda may hold store by reference because the pass ends before this function returns.
  PassLineWork work;
  work.in_order = [&](int64_t i, int64_t, const LineNodes& line) { store(i, line); };
  return run_pass_lines(st, kind, stage, range, border, work);
}

}  // namespace kelvane
