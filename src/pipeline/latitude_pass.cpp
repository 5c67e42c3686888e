#include "pipeline/latitude_pass.h"

#include <cmath>
#include <vector>

#include "pipeline/pass_lines.h"
#include "app/run_end.h"

namespace kelvane {

float line_factor(float latitude) {
  return float(std::cos(double(latitude) * degree_to_radian));
}

void latitude_pass(PipelineState& st) {
  std::vector<NodeSample> row(size_t(st.s.nlon));
  run_pass_lines(
      st, LineKind::latitude_line, "latitude lines", &st.latitude_violations,
      [&](int64_t, const LineNodes& line) {
        for (size_t j = 0; j < row.size(); ++j) row[j] = {line.z[j], line.distance[j]};
        if (std::fwrite(row.data(), sizeof(NodeSample), row.size(), st.temp2.get()) < row.size())
          fatal_exit("Could not write to 'temp2.d32'.  Disk may be full.\n\n");
      });
}

}  // namespace kelvane
