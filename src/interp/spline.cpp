#include "interp/spline.h"

#include <cmath>
#include <cstdio>

#include "core/error.h"
#include "core/grid_settings.h"

namespace kelvane {

namespace {

constexpr float first_end_diagonal = -0.5f;  // y2[0] for a given first slope
constexpr float last_end_term = 0.5f;        // qn for a given last slope
constexpr double one_sixth = 0.16666666666666666;

}  // namespace

void spline_setup(const float* x, const float* y, int n, float slope_first, float slope_last,
                  float* y2, float* u, float flex) {
  if (n < 3) return;
  const double f = flex;
  if (slope_first > natural_end_threshold) {
    y2[0] = 0.0f;
    u[0] = 0.0f;
  } else {
    const double h = double(x[1]) - x[0];
    y2[0] = first_end_diagonal;
    u[0] = float((3.0 / h) * ((double(y[1]) - y[0]) / h - slope_first) * f);
  }
  for (int i = 1; i <= n - 2; ++i) {
    const float sig = float((double(x[i]) - x[i - 1]) / (double(x[i + 1]) - x[i - 1]));
    const float p = float(double(sig) * y2[i - 1] + 2.0);
    y2[i] = float((double(sig) - 1.0) / p);
    u[i] = float((double(y[i + 1]) - y[i]) / (double(x[i + 1]) - x[i]) -
                 (double(y[i]) - y[i - 1]) / (double(x[i]) - x[i - 1]));
    u[i] = float((6.0 * u[i] / (double(x[i + 1]) - x[i - 1]) - double(sig) * u[i - 1]) / p * f);
  }
  double qn = 0.0, un = 0.0;
  if (!(slope_last > natural_end_threshold)) {
    const double h = double(x[n - 1]) - x[n - 2];
    qn = last_end_term;
    un = (3.0 / h) * (slope_last - (double(y[n - 1]) - y[n - 2]) / h) * f;
  }
  y2[n - 1] = float((un - qn * u[n - 2]) / (qn * y2[n - 2] + 1.0));
  for (int k = n - 2; k >= 0; --k) y2[k] = float(double(y2[k]) * y2[k + 1] + u[k]);
}

int splint(const float* xa, const float* ya, const float* y2a, int n, float x, float* value,
           float* distance, float tolerance, int iso_v) {
  if (n < 3 || x < xa[0] || x > xa[n - 1]) {
    *value = MISSING_DATA_VALUE;
    *distance = not_evaluated_distance;
    return spline_no_value;
  }
  int lo = 0, hi = n - 1;
  while (hi - lo > 1) {
    const int k = (hi + lo) / 2;
    if (xa[k] > x)
      hi = k;
    else
      lo = k;
  }
  const float h = float(double(xa[hi]) - xa[lo]);
  if (h == 0.0f) throw Error(ErrorKind::spline, "Bad XA input to routine 'splint()'\n\n");
  const float a = float((double(xa[hi]) - x) / h);
  const float b = float((double(x) - xa[lo]) / h);
  const double cubic = ((double(a) * a - 1.0) * a * y2a[lo] + (double(b) * b - 1.0) * b * y2a[hi]) *
                       (double(h) * h) * one_sixth;
  float v = float(double(a) * ya[lo] + double(b) * ya[hi] + cubic);

  const double to_lo = double(x) - xa[lo];
  const double to_hi = double(xa[hi]) - x;
  float d = float(to_hi < to_lo ? to_hi : to_lo);
  const float vlo = ya[lo], vhi = ya[hi];
  if (vhi == vlo) d = float(double(d) * flat_interval_distance_factor);
  *distance = d;

  int result = spline_in_limits;
  if (vlo == vhi) {
    if (std::fabs(double(v) - vlo) > tolerance) {
      if (iso_v == 1) v = vlo > v ? float(double(vlo) - tolerance) : float(double(vlo) + tolerance);
      result = spline_violated;
    }
  } else {
    const float upper = vlo > vhi ? vlo : vhi;
    const float lower = vlo > vhi ? vhi : vlo;
    if (v > upper) {
      if (iso_v == 1) v = upper;
      result = spline_violated;
    } else if (v < lower) {
      if (iso_v == 1) v = lower;
      result = spline_violated;
    }
  }
  *value = v;
  return result;
}

}  // namespace kelvane
