// Grid lines whose float32 running positions stay where the label puts them.
// kelvane places line i at a running value: the corner stepped i times by the
// spacing, each step rounded to float32. The label, and every GIS that reads
// the grid, put line i at corner +/- i * spacing. The two agree only while
// every step is exact, which holds for corners and spacings that are binary
// fractions k / 2^m small enough for float32; otherwise they drift apart over
// many lines. kelvane's switch "/g" places every line at the float32 of
// corner +/- i * spacing instead.
#pragma once

#include <cstdint>

#include "grid_axis.h"

namespace kelvane {

// Snapping changes a spacing by less than this fraction of the one asked for.
constexpr double max_snap_change = 0.005;

// True when each of the n running positions first, first +/- step, ...
// (every step rounded to float32, as kelvane steps them) equals first +/- i *
// step exactly. direction is +1 (eastwards) or -1 (southwards).
bool running_positions_exact(float first, float step, int direction, int32_t n);

// The largest distance in degrees between a running position and first +/- i
// * step, over the n lines.
double running_drift(float first, float step, int direction, int32_t n);

// The lines of one direction as kelvane gets them.
struct AxisLines {
  float first = 0.0f;
  float step = 0.0f;
  int32_t count = 0;
};

// The binary-fraction lines nearest to the request whose running positions
// are exact. For m = 0, 1, 2, ... in turn:
// - the spacing becomes d = k / 2^m, k = round(wanted * 2^m); with
//   fixed_count > 0, k is rounded up instead, so that that many lines still
//   reach the far edge;
// - the corner moves outwards (north for latitude lines, west for longitude
//   lines) to the next multiple of 2^-m, or of 2^-(m+1) when k is 1, which
//   keeps the edge covered and moves it by less than half a spacing;
// - the count is fixed_count, or with fixed_count 0 the fewest lines that
//   reach the far edge, at most limit.
// The first m at which d is within max_snap_change of wanted and every
// running position is exact gives *out. Returns false when there is none
// before k outgrows float32's 24-bit significand.
bool snap_axis(const GridAxis& axis, double wanted, int32_t fixed_count, int32_t limit,
               AxisLines* out);

enum class PositionFix {
  none,          // the running positions are exact as asked for
  snapped,       // corner, spacing or count changed to make them exact
  exact_switch,  // kept as asked for; kelvane needs "/g"
};

// What became of one direction of the grid.
struct AxisFix {
  PositionFix fix = PositionFix::none;
  bool snapping_off = false;  // with exact_switch: snapping was not allowed
  double wanted = 0.0;        // the spacing asked for, or derived from a count
  AxisLines asked;            // the lines as composed from the request
  AxisLines lines;            // the lines kelvane gets
};

// Makes one direction drift-free: the lines as asked for are kept when their
// running positions are exact, else snapped by snap_axis when snap allows it
// and that succeeds (the count kept with fixed_count), else kept and marked
// for "/g".
AxisFix fix_axis(const GridAxis& axis, double wanted, const AxisLines& asked, bool fixed_count,
                 int32_t limit, bool snap);

struct GridSnapping {
  AxisFix lat;
  AxisFix lon;
};

// True when either direction needs kelvane's "/g", which serves both.
bool needs_exact_positions(const GridSnapping& s);

}  // namespace kelvane
