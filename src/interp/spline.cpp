#include "interp/spline.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

// The end of the evaluation in an interval whose ends hold vlo and vhi: the
// distance d of a flat interval scaled, and the value v checked against the
// isopleth limits (clamped with iso_v 1).
[[gnu::always_inline]] inline int finish_in_interval(float v, float d, float vlo, float vhi,
                                                     float* value, float* distance, float tolerance,
                                                     int iso_v) {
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
  const float v = float(double(a) * ya[lo] + double(b) * ya[hi] + cubic);

  const double to_lo = double(x) - xa[lo];
  const double to_hi = double(xa[hi]) - x;
  const float d = float(to_hi < to_lo ? to_hi : to_lo);
  return finish_in_interval(v, d, ya[lo], ya[hi], value, distance, tolerance, iso_v);
}

#ifdef __SSE2__
// The value and the distance (before finish_in_interval) of two nodes x0 and
// x1 in their intervals lo0 and lo1, in the double operations of
// evaluate_in_interval, both at once. False, with nothing stored, when an
// interval is empty (evaluate_in_interval then throws in node order) or a
// value is not a number (whose bits depend on the operands' order there).
bool evaluate_two(const float* xa, const float* ya, const float* y2a, int lo0, int lo1, float x0,
                  float x1, float* v, float* d) {
  const __m128d xlo = _mm_set_pd(xa[lo1], xa[lo0]);
  const __m128d xhi = _mm_set_pd(xa[lo1 + 1], xa[lo0 + 1]);
  const __m128d x = _mm_set_pd(x1, x0);
  const __m128 h = _mm_cvtpd_ps(_mm_sub_pd(xhi, xlo));
  if ((_mm_movemask_ps(_mm_cmpeq_ps(h, _mm_setzero_ps())) & 3) != 0) return false;
  const __m128d hd = _mm_cvtps_pd(h);
  const __m128d a = _mm_cvtps_pd(_mm_cvtpd_ps(_mm_div_pd(_mm_sub_pd(xhi, x), hd)));
  const __m128d b = _mm_cvtps_pd(_mm_cvtpd_ps(_mm_div_pd(_mm_sub_pd(x, xlo), hd)));
  const __m128d one = _mm_set1_pd(1.0);
  const __m128d y2lo = _mm_set_pd(y2a[lo1], y2a[lo0]);
  const __m128d y2hi = _mm_set_pd(y2a[lo1 + 1], y2a[lo0 + 1]);
  const __m128d cubic = _mm_mul_pd(
      _mm_mul_pd(_mm_add_pd(_mm_mul_pd(_mm_mul_pd(_mm_sub_pd(_mm_mul_pd(a, a), one), a), y2lo),
                            _mm_mul_pd(_mm_mul_pd(_mm_sub_pd(_mm_mul_pd(b, b), one), b), y2hi)),
                 _mm_mul_pd(hd, hd)),
      _mm_set1_pd(one_sixth));
  const __m128d ylo = _mm_set_pd(ya[lo1], ya[lo0]);
  const __m128d yhi = _mm_set_pd(ya[lo1 + 1], ya[lo0 + 1]);
  const __m128 value =
      _mm_cvtpd_ps(_mm_add_pd(_mm_add_pd(_mm_mul_pd(a, ylo), _mm_mul_pd(b, yhi)), cubic));
  if ((_mm_movemask_ps(_mm_cmpunord_ps(value, value)) & 3) != 0) return false;
  // min_pd(p, q) is p < q ? p : q, as evaluate_in_interval chooses.
  const __m128 distance = _mm_cvtpd_ps(_mm_min_pd(_mm_sub_pd(xhi, x), _mm_sub_pd(x, xlo)));
  _mm_storel_pi(reinterpret_cast<__m64*>(v), value);
  _mm_storel_pi(reinterpret_cast<__m64*>(d), distance);
  return true;
}
#endif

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
  size_t j = 0;
#ifdef __SSE2__
  // Two nodes inside the crossings at a time; the intervals are found in
  // node order, as evaluate finds them.
  for (; j + 2 <= count; j += 2) {
    if (outside_crossings(xa_, n_, x[j]) || outside_crossings(xa_, n_, x[j + 1])) {
      result[j] = int8_t(evaluate(x[j], &value[j], &distance[j], tolerance, iso_v));
      result[j + 1] = int8_t(evaluate(x[j + 1], &value[j + 1], &distance[j + 1], tolerance, iso_v));
      continue;
    }
    const int lo0 = interval(x[j]);
    const int lo1 = interval(x[j + 1]);
    float v[2], d[2];
    if (!evaluate_two(xa_, ya_, y2a_, lo0, lo1, x[j], x[j + 1], v, d)) {
      result[j] = int8_t(evaluate_in_interval(xa_, ya_, y2a_, lo0, x[j], &value[j], &distance[j],
                                              tolerance, iso_v));
      result[j + 1] = int8_t(evaluate_in_interval(xa_, ya_, y2a_, lo1, x[j + 1], &value[j + 1],
                                                  &distance[j + 1], tolerance, iso_v));
      continue;
    }
    result[j] = int8_t(finish_in_interval(v[0], d[0], ya_[lo0], ya_[lo0 + 1], &value[j],
                                          &distance[j], tolerance, iso_v));
    result[j + 1] = int8_t(finish_in_interval(v[1], d[1], ya_[lo1], ya_[lo1 + 1], &value[j + 1],
                                              &distance[j + 1], tolerance, iso_v));
  }
#endif
  for (; j < count; ++j)
    result[j] = int8_t(evaluate(x[j], &value[j], &distance[j], tolerance, iso_v));
}

}  // namespace kelvane
