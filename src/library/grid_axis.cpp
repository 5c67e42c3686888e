#include <algorithm>
#include <cmath>

#include "kelvane/grid_placement.h"

namespace kelvane {

float last_line(const GridAxis& a, float step, int32_t n) {
  return float(double(a.first) + a.direction * double(n - 1) * double(step));
}

bool covers(const GridAxis& a, float step, int32_t n) {
  const double last = last_line(a, step, n);
  return a.direction > 0 ? last >= a.far : last <= a.far;
}

double span(const GridAxis& a) {
  return std::fabs(a.far - double(a.first));
}

int32_t count_for_spacing(const GridAxis& a, float step, int32_t limit) {
  const double lines = std::ceil(span(a) / step);
  if (!(lines < limit)) return limit + 1;
  // The quotient is only an estimate: the last line is rounded to float32,
  // which may bring it to the edge one node earlier or later.
  int32_t n = std::max(int32_t(lines) + 1, int32_t(2));
  while (!covers(a, step, n)) ++n;
  while (n > 2 && covers(a, step, n - 1)) --n;
  return n;
}

}  // namespace kelvane
