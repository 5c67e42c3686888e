/*
 * Builds both axes with one stepping routine, rows with sign -1 and columns with sign +1, so the
 * two share the same rounding rules.
 */
#include "core/grid_positions.h"

#include <cstdint>

namespace kelvane {

namespace {

// Positions start, start + step, ... (sign +1) or start - step, ... (sign -1).
std::vector<float> stepped_positions(float start, float step, int sign, int32_t count,
                                     bool exact_positions) {
  // A count of zero or less gives an empty vector; cast directly, a negative one would become a
  // huge size.
  std::vector<float> p(size_t(count > 0 ? count : 0));
  float running = start;
  for (size_t i = 0; i < p.size(); ++i) {
    if (exact_positions)
      p[i] = float(double(start) + sign * double(i) * double(step));
    else
      p[i] = running;
    // Each step rounds to float32, so the error grows along the axis; exact positions ignore this
    // value.
    running = sign > 0 ? running + step : running - step;
  }
  return p;
}

}  // namespace

std::vector<float> row_latitudes(const GridSettings& s, bool exact_positions) {
  return stepped_positions(s.upper_left_lat, s.dlat, -1, s.nlat, exact_positions);
}

std::vector<float> column_longitudes(const GridSettings& s, bool exact_positions) {
  return stepped_positions(s.upper_left_lon, s.dlon, +1, s.nlon, exact_positions);
}

}  // namespace kelvane
