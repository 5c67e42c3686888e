#include "pipeline/pass_lines.h"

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

}  // namespace

int32_t run_pass_lines(PipelineState& st, LineKind kind, const char* stage, LineRange range,
                       const BorderTable& border,
                       const std::function<void(int64_t i, const LineNodes& line)>& store) {
  const bool longitude_lines = kind == LineKind::longitude_line;
  const int64_t lines = range.count();
  const int64_t nodes = longitude_lines ? st.s.nlat : st.s.nlon;
  const std::vector<float>& positions = longitude_lines ? st.longitudes : st.latitudes;
  const std::vector<float>& along = longitude_lines ? st.latitudes : st.longitudes;
  const LineBlocks blocks = line_blocks(nodes, st.threads);
  std::vector<LineNodes> ring(static_cast<size_t>(blocks.window));
  PipelineObserver& observer = *st.observer;
  int32_t violations = 0;
  observer.progress_begin(stage, lines);
  observer.lines_begin(kind, lines, st.threads);
  run_lines_in_order(
      lines, st.threads, blocks.block, blocks.window,
      [&](int64_t k, int worker) {
        const int64_t i = range.first + k;
        LineNodes& line = ring[size_t(k % blocks.window)];
        evaluate_grid_line(st.lines, kind, i, border.entries_of(i), st.scratch[size_t(worker)],
                           line);
        if (line.failure == LineFailure::none)
          std::as_const(observer).prepare_line_at({k, worker}, kind, positions[size_t(i)], along,
                                                  line);
      },
      [&](int64_t k) {
        const int64_t i = range.first + k;
        const LineNodes& line = ring[size_t(k % blocks.window)];
        if (observer.stop_requested()) throw Error(ErrorKind::cancelled, "");
        raise_line_failure(line.failure, kind, positions[size_t(i)], i, st.lines.max_crossings);
        violations += count_violations(line);
        observer.line(kind, positions[size_t(i)], along, line);
        store(i, line);
        observer.progress(k + 1);
      });
  return violations;
}

}  // namespace kelvane
