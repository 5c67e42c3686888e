#include "pipeline/latitude_pass.h"

#include <cmath>
#include <vector>

#include "core/error.h"
#include "pipeline/pass_lines.h"

namespace kelvane {

float line_factor(float latitude) {
  return float(std::cos(double(latitude) * degree_to_radian));
}

int32_t latitude_pass(PipelineState& st, const BorderTable& border, std::FILE* temp2) {
  std::vector<NodeSample> row(size_t(st.s.nlon));
  return run_pass_lines(
      st, LineKind::latitude_line, "latitude lines", border, [&](int64_t, const LineNodes& line) {
        for (size_t j = 0; j < row.size(); ++j) row[j] = {line.z[j], line.distance[j]};
        if (std::fwrite(row.data(), sizeof(NodeSample), row.size(), temp2) < row.size())
          throw Error::framed(ErrorKind::output,
                              "Could not write to 'temp2.d32'.  Disk may be full.\n\n");
      });
}

}  // namespace kelvane
