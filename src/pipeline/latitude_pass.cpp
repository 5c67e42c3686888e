#include "pipeline/latitude_pass.h"

#include <cmath>
#include <vector>

#include "display/display.h"
#include "pipeline/border.h"
#include "pipeline/ordered_lines.h"
#include "run/run_end.h"

float line_factor(float latitude) {
  return float(std::cos(double(latitude) * degree_to_radian));
}

namespace {

// Draws, counts and writes the nodes of latitude line i as row i.
void consume_line(PipelineState& st, int64_t i, const LineNodes& line,
                  std::vector<NodeSample>& row) {
  st.latitude_violations += draw_grid_line(line);
  for (size_t j = 0; j < row.size(); ++j) row[j] = {line.z[j], line.distance[j]};
  if (std::fwrite(row.data(), sizeof(NodeSample), row.size(), st.temp2.get()) < row.size())
    fatal_exit("Could not write to 'temp2.d32'.  Disk may be full.\n\n");
  progress_advance(i + 1);
}

}  // namespace

void latitude_pass(PipelineState& st) {
  const RunSettings& s = st.s;
  const BorderTable border = read_border_table(st, s.nlat);
  const LineBlocks blocks = line_blocks(s.nlon, st.threads);
  const int64_t window = blocks.window;
  std::vector<LineNodes> ring(static_cast<size_t>(window));
  std::vector<NodeSample> row(size_t(s.nlon));
  progress_begin("latitude lines", s.nlat);
  run_lines_in_order(
      s.nlat, st.threads, blocks.block, window,
      [&](int64_t i, int worker) {
        evaluate_grid_line(st.lines, LineKind::latitude_line, i, border.entries_of(i),
                           st.scratch[size_t(worker)], ring[size_t(i % window)]);
      },
      [&](int64_t i) {
        border.check_line(i);
        consume_line(st, i, ring[size_t(i % window)], row);
      });
}
