#include "pipeline/pass_lines.h"

#include <vector>

#include "display/display.h"
#include "pipeline/border.h"
#include "pipeline/ordered_lines.h"
#include "platform/console.h"
#include "app/run_end.h"

namespace kelvane {

namespace {

// Polls Esc, raises a failure of the line, and draws its nodes; returns its
// number of isopleth violations.
int32_t draw_grid_line(const LineNodes& line) {
  if (escape_requested()) abandon_run();
  raise_line_failure(line.failure);
  int32_t violations = 0;
  for (size_t j = 0; j < line.z.size(); ++j) {
    const float z = line.z[j];
    const int result = line.result[j];
    if (j > 0)
      plot_node(int(j), line.x[j], line.y[j], z, result, line.x[j - 1], line.y[j - 1],
                line.z[j - 1]);
    else
      plot_node(0, line.x[0], line.y[0], z, result, 0.0f, 0.0f, MISSING_DATA_VALUE);
    if (result < 1 && z != MISSING_DATA_VALUE) ++violations;
  }
  return violations;
}

}  // namespace

void run_pass_lines(PipelineState& st, LineKind kind, const char* phase, int32_t* violations,
                    const std::function<void(int64_t i, const LineNodes& line)>& store) {
  const bool longitude_lines = kind == LineKind::longitude_line;
  const int64_t lines = longitude_lines ? st.s.nlon : st.s.nlat;
  const int64_t nodes = longitude_lines ? st.s.nlat : st.s.nlon;
  const BorderTable border = read_border_table(st, lines);
  const LineBlocks blocks = line_blocks(nodes, st.threads);
  std::vector<LineNodes> ring(static_cast<size_t>(blocks.window));
  progress_begin(phase, lines);
  run_lines_in_order(
      lines, st.threads, blocks.block, blocks.window,
      [&](int64_t i, int worker) {
        evaluate_grid_line(st.lines, kind, i, border.entries_of(i), st.scratch[size_t(worker)],
                           ring[size_t(i % blocks.window)]);
      },
      [&](int64_t i) {
        const LineNodes& line = ring[size_t(i % blocks.window)];
        border.check_line(i);
        *violations += draw_grid_line(line);
        store(i, line);
        progress_advance(i + 1);
      });
}

}  // namespace kelvane
