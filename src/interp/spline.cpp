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

// Steps the cursor walks before it bisects the rest of the way.
constexpr int cursor_walk_limit = 8;

// The search's bisection between lo and hi; the result is lo once hi = lo + 1.
int bisect(const float* xa, int lo, int hi, float x) {
  while (hi - lo > 1) {
    const int k = (hi + lo) / 2;
    if (xa[k] > x)
      hi = k;
    else
      lo = k;
  }
  return lo;
}

bool outside_crossings(const float* xa, int n, float x) {
  return n < 3 || x < xa[0] || x > xa[n - 1];
}

int no_value(float* value, float* distance) {
  *value = MISSING_DATA_VALUE;
  *distance = not_evaluated_distance;
  return spline_no_value;
}

// The evaluation in the interval [lo, lo + 1].
[[gnu::always_inline]] inline int evaluate_in_interval(const float* xa, const float* ya,
                                                       const float* y2a, int lo, float x,
                                                       float* value, float* distance,
                                                       float tolerance, int iso_v) {
  const int hi = lo + 1;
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

int spline_interval_by_search(const float* xa, int n, float x) {
  return bisect(xa, 0, n - 1, x);
}

int splint(const float* xa, const float* ya, const float* y2a, int n, float x, float* value,
           float* distance, float tolerance, int iso_v) {
  if (outside_crossings(xa, n, x)) return no_value(value, distance);
  return evaluate_in_interval(xa, ya, y2a, spline_interval_by_search(xa, n, x), x, value, distance,
                              tolerance, iso_v);
}

SplineCursor::SplineCursor(const float* xa, const float* ya, const float* y2a, int n)
    : xa_(xa), ya_(ya), y2a_(y2a), n_(n) {
  if (n < 3) return;
  increasing_ = true;
  for (int i = 1; i < n && increasing_; ++i) increasing_ = xa[i - 1] < xa[i];
}

int SplineCursor::interval(float x) {
  // On strictly increasing positions the interval is unique (see
  // spline_interval_by_search), so any way of finding it finds the search's.
  if (!increasing_ || std::isnan(x)) return spline_interval_by_search(xa_, n_, x);
  int lo = lo_;
  int steps = 0;
  if (xa_[lo] <= x) {
    // Later intervals while they still start at or before x; bisection of
    // what is left keeps xa[lo] <= x as the search does.
    while (lo < n_ - 2 && xa_[lo + 1] <= x) {
      ++lo;
      if (++steps == cursor_walk_limit) {
        lo = bisect(xa_, lo, n_ - 1, x);
        break;
      }
    }
  } else {
    // Earlier ones until one starts at or before x; xa[0] <= x ends the walk
    // at 0 at the latest, and bisection below an xa[lo] > x finds the same.
    do {
      --lo;
      if (++steps == cursor_walk_limit && xa_[lo] > x) {
        lo = bisect(xa_, 0, lo, x);
        break;
      }
    } while (xa_[lo] > x);
  }
  lo_ = lo;
  return lo;
}

int SplineCursor::evaluate(float x, float* value, float* distance, float tolerance, int iso_v) {
  if (outside_crossings(xa_, n_, x)) return no_value(value, distance);
  return evaluate_in_interval(xa_, ya_, y2a_, interval(x), x, value, distance, tolerance, iso_v);
}

void SplineCursor::evaluate_all(const float* x, size_t count, float* value, float* distance,
                                int8_t* result, float tolerance, int iso_v) {
  for (size_t j = 0; j < count; ++j)
    result[j] = int8_t(evaluate(x[j], &value[j], &distance[j], tolerance, iso_v));
}

}  // namespace kelvane
