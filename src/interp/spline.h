// The flexible cubic spline through a grid line's crossings.
//
// The classic tridiagonal cubic spline with natural or given end slopes, in
// which the flexibility f (0 = straight lines, 1 = the full cubic spline)
// scales the right-hand side of every step of the forward sweep:
//
//   sig  = (x[i] - x[i-1]) / (x[i+1] - x[i-1])
//   p    = sig * y2[i-1] + 2
//   y2[i] = (sig - 1) / p
//   u[i] = ((6 * (slope[i] - slope[i-1]) / (x[i+1] - x[i-1])) - sig * u[i-1]) / p * f
//
// followed by the back substitution y2[k] = y2[k] * y2[k+1] + u[k]. Because f
// multiplies u[i] after sig * u[i-1] is subtracted, crossing j reaches u[i]
// damped by f^(i-j+1): the curvature is not a plain scaling of the full
// spline's. With f = 0 every second derivative is 0 and the evaluation is
// linear interpolation.
//
// Arithmetic is double; sig, p, every array entry, the interval width h, the
// weights a and b and the evaluated value are rounded to float32 where they
// are stored. The output files depend on these roundings bit for bit.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelvane {

// An end slope above this selects a natural end (zero second derivative).
constexpr double natural_end_threshold = 0.99e30;
// The end slope the passes pass for both ends: natural ends.
constexpr float natural_end_slope = 1.0e30f;
// The distance output of a node that got no value.
constexpr float not_evaluated_distance = -1.0f;
// Distances in intervals between two crossings of equal value are this many
// times longer, so that the other pass's value dominates there.
constexpr float flat_interval_distance_factor = 100.0f;

// Computes the second derivatives y2[0 .. n-1] of the spline through the n
// strictly increasing positions x with values y; u is scratch space of n
// entries. For n < 3 nothing is touched (the evaluation refuses such lists).
void spline_setup(const float* x, const float* y, int n, float slope_first, float slope_last,
                  float* y2, float* u, float flex);

// Result of splint.
constexpr int spline_no_value = 0;   // fewer than 3 crossings or x outside them
constexpr int spline_in_limits = 1;  // the value lies within its interval's isopleth limits
constexpr int spline_violated = -1;  // it broke them (clamped when iso_v is 1)

// Evaluates the spline at x. With no value, value = MISSING_DATA_VALUE and
// distance = -1. Otherwise distance is the distance from x to the nearer
// bracketing crossing (times 100 when both carry the same value), taken before
// any clamping, and the value is checked against the limits of its interval:
// between equal values, within +-tolerance of that value; otherwise within the
// two values, inclusive. While iso_v is 1 a value that breaks them is clamped.
// Throws an Error (ErrorKind::spline) on an interval of zero width.
int splint(const float* xa, const float* ya, const float* y2a, int n, float x, float* value,
           float* distance, float tolerance, int iso_v);

// The interval [lo, lo + 1] that splint evaluates x in, found by bisection of
// xa[0 .. n - 1]; for n >= 3 and xa[0] <= x <= xa[n - 1]. On strictly
// increasing positions and a number x it is the largest lo <= n - 2 with
// xa[lo] <= x, the one interval with that property.
int spline_interval_by_search(const float* xa, int n, float x);

// splint at a run of positions, as a grid line's nodes come: instead of a
// search per position, the interval of the previous position is moved to the
// one the search finds (usually by a step or none, in either direction). The
// result, the value, the distance and the error are those of splint at every
// position, whatever the order of the positions. On positions that are not
// strictly increasing (only a NaN in them can leave them so) and at a NaN x
// every evaluation searches, so that it meets the same interval.
class SplineCursor {
 public:
  SplineCursor(const float* xa, const float* ya, const float* y2a, int n);

  // The interval splint uses for x; the same preconditions as the search.
  int interval(float x);

  // Exactly splint(xa, ya, y2a, n, x, value, distance, tolerance, iso_v).
  int evaluate(float x, float* value, float* distance, float tolerance, int iso_v);

  // evaluate at x[0 .. count - 1] in turn, into value[j], distance[j] and
  // result[j]; an error ends the run where evaluate would throw it.
  void evaluate_all(const float* x, size_t count, float* value, float* distance, int8_t* result,
                    float tolerance, int iso_v);

 private:
  const float* xa_;
  const float* ya_;
  const float* y2a_;
  int n_;
  bool increasing_ = false;  // xa strictly increasing: the carried interval is valid
  int lo_ = 0;               // the last interval found
};

}  // namespace kelvane
