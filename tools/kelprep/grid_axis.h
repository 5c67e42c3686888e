// One direction of a kelvane grid: where its lines start, which way they step
// and how far they must reach to cover an extent.
#pragma once

#include <cstdint>

namespace kelvane {

// Lines start at `first` and step by a spacing towards `far`: eastwards
// (direction +1, longitude lines) or southwards (direction -1, latitude
// lines).
struct GridAxis {
  float first = 0.0f;
  double far = 0.0;
  int direction = +1;
};

// The last of n lines as kelvane derives it for its label: first +/- (n - 1)
// * step in double, stored as float32.
float last_line(const GridAxis& a, float step, int32_t n);

// True when the last of n lines lies at or beyond the far edge.
bool covers(const GridAxis& a, float step, int32_t n);

// The distance in degrees from the first line to the far edge.
double span(const GridAxis& a);

// The fewest lines (at least 2) that reach the far edge at the given spacing,
// or limit + 1 when more than limit lines would be needed.
int32_t count_for_spacing(const GridAxis& a, float step, int32_t limit);

}  // namespace kelvane
