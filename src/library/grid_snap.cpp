#include <algorithm>
#include <cmath>

#include "kelvane/grid_placement.h"

namespace kelvane {

namespace {

// *value = first +/- i * step in double; true when that is the exact value.
// The product is exact (i < 2^29 times a 24-bit significand), and the sum's
// rounding error is recovered by Knuth's two-sum.
bool exact_position(float first, float step, int direction, int32_t i, double* value) {
  const double a = double(first);
  const double b = direction * double(i) * double(step);
  const double s = a + b;
  const double bb = s - a;
  const double error = (a - (s - bb)) + (b - bb);
  *value = s;
  return error == 0.0;
}

constexpr int32_t max_checked_lines = int32_t(1) << 29;

float step_once(float running, float step, int direction) {
  return direction > 0 ? running + step : running - step;
}

// first moved outwards to a multiple of quantum: up (north) for lines that
// step south, down (west) for lines that step east.
double outward(const GridAxis& a, double quantum) {
  const double q = double(a.first) / quantum;
  return (a.direction < 0 ? std::ceil(q) : std::floor(q)) * quantum;
}

bool is_float(double v) {
  return std::isfinite(v) && double(float(v)) == v;
}

}  // namespace

bool running_positions_exact(float first, float step, int direction, int32_t n) {
  if (n > max_checked_lines) return false;
  float running = first;
  for (int32_t i = 0; i < n; ++i) {
    double exact = 0.0;
    if (!exact_position(first, step, direction, i, &exact) || double(running) != exact)
      return false;
    running = step_once(running, step, direction);
  }
  return true;
}

double running_drift(float first, float step, int direction, int32_t n) {
  double drift = 0.0;
  float running = first;
  for (int32_t i = 0; i < n; ++i) {
    const double labelled = double(first) + direction * double(i) * double(step);
    drift = std::max(drift, std::fabs(double(running) - labelled));
    running = step_once(running, step, direction);
  }
  return drift;
}

bool snap_axis(const GridAxis& axis, double wanted, int32_t fixed_count, int32_t limit,
               AxisLines* out) {
  constexpr double max_k = 16777216.0;  // 2^24
  constexpr int max_m = 1074;           // 2^-1074 is the smallest double
  if (!(wanted > 0.0) || !std::isfinite(wanted) || fixed_count == 1) return false;
  for (int m = 0; m <= max_m; ++m) {
    const double unit = std::ldexp(1.0, -m);
    // The spacing in units of 2^-m for a corner at first.
    auto units_for = [&](double first) {
      return fixed_count > 0 ? std::ceil(std::fabs(axis.far - first) / unit / (fixed_count - 1))
                             : std::round(wanted / unit);
    };
    double first = outward(axis, unit);
    double k = units_for(first);
    if (k > max_k) return false;
    if (k == 1.0) {
      // A power-of-two spacing: a corner on its halves stays within half a
      // spacing of the edge. Its span is no longer, so k stays 1.
      first = outward(axis, unit / 2);
      k = units_for(first);
    }
    if (k < 1.0 || !is_float(first)) continue;
    const GridAxis moved{float(first), axis.far, axis.direction};
    // The rounded quotient may fall one short of the far edge.
    while (fixed_count > 0 && k <= max_k && !covers(moved, float(k * unit), fixed_count)) k += 1.0;
    const double step = k * unit;
    if (!is_float(step) || !(std::fabs(step - wanted) < max_snap_change * wanted)) continue;
    const int32_t n = fixed_count > 0 ? fixed_count : count_for_spacing(moved, float(step), limit);
    if (n > limit) continue;
    if (!running_positions_exact(moved.first, float(step), axis.direction, n)) continue;
    *out = {moved.first, float(step), n};
    return true;
  }
  return false;
}

AxisFix fix_axis(const GridAxis& axis, double wanted, const AxisLines& asked, bool fixed_count,
                 int32_t limit, bool snap) {
  AxisFix f;
  f.wanted = wanted;
  f.asked = asked;
  f.lines = asked;
  if (running_positions_exact(asked.first, asked.step, axis.direction, asked.count)) return f;
  if (snap && snap_axis(axis, wanted, fixed_count ? asked.count : 0, limit, &f.lines)) {
    f.fix = PositionFix::snapped;
    return f;
  }
  f.lines = asked;
  f.fix = PositionFix::exact_switch;
  f.snapping_off = !snap;
  return f;
}

bool needs_exact_positions(const GridSnapping& s) {
  return s.lat.fix == PositionFix::exact_switch || s.lon.fix == PositionFix::exact_switch;
}

}  // namespace kelvane
