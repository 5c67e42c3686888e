#include <algorithm>
#include <utility>

#include "kelvane/contour_lines.h"

namespace kelvane {

std::vector<ContourLine> split_long_lines(const std::vector<ContourLine>& lines,
                                          int32_t max_points) {
  std::vector<ContourLine> out;
  out.reserve(lines.size());
  for (const ContourLine& line : lines) {
    const size_t n = line.points.size();
    if (n <= size_t(max_points)) {
      out.push_back(line);
      continue;
    }
    // Each piece after the first repeats the joining point, so a piece adds
    // max_points - 1 new points.
    for (size_t first = 0; first + 1 < n; first += size_t(max_points) - 1) {
      const size_t last = std::min(n - 1, first + size_t(max_points) - 1);
      ContourLine piece;
      piece.attribute = line.attribute;
      piece.points.assign(line.points.begin() + first, line.points.begin() + last + 1);
      out.push_back(std::move(piece));
    }
  }
  return out;
}

}  // namespace kelvane
