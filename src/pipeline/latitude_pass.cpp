/*
 * Runs the latitude lines through run_pass_lines and stores each finished line as one row of value
 * and distance pairs.
 */
#include "pipeline/latitude_pass.h"

#include <cmath>
#include <vector>

#include "pipeline/pass_lines.h"

namespace kelvane {

float line_factor(float latitude) {
  return float(std::cos(double(latitude) * degree_to_radian));
}

int32_t latitude_pass(PipelineState& st, const BorderTable& border, LineRange rows,
                      PassStore& out) {
  std::vector<NodeSample> row(size_t(st.s.nlon));
  return run_pass_lines(st, LineKind::latitude_line, "latitude lines", rows, border,
                        [&](int64_t i, const LineNodes& line) {
                          for (size_t j = 0; j < row.size(); ++j)
                            row[j] = {line.z[j], line.distance[j]};
                          out.write((i - rows.first) * st.s.nlon, row.data(), row.size());
                        });
}

}  // namespace kelvane
