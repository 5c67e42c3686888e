/*
 * Measures, for each axis, how far the last grid line's running position lies from corner and
 * spacing multiplied out in double, and words a warning from it. Both axes share drift() for the
 * figures and describe() for the text. They differ in sign: latitudes count down from the upper
 * left corner, longitudes count up.
 */
#include "app/position_drift.h"

#include <cmath>
#include <cstdio>

#include "core/grid_positions.h"

namespace kelvane {

namespace {

PositionDrift drift(float running_last, double labelled_last, float spacing) {
  const double miss = double(running_last) - labelled_last;
  // With a running value of 10.02, a label of 10.0 and a spacing of 0.1, the miss is 0.02 degrees
  // or 0.2 spacings, above the limit of 0.05. A zero spacing gives 0 spacings instead of a
  // division by zero, so it brings no warning.
  const double step = std::fabs(double(spacing));
  return {miss, step > 0.0 ? std::fabs(miss) / step : 0.0};
}

// One line of the warning: where the last line is computed, how far and in
// which direction that lies from where the label puts it.
void describe(std::string& text, const char* axis, const char* ahead, const char* behind,
              const PositionDrift& d, double labelled) {
  char line[256];
  // labelled + d.degrees gives back the running position, as degrees is running minus labelled.
  std::snprintf(line, sizeof line,
                "kelvane: warning: the last %s line is computed at %.7f, %.7f degrees "
                "(%.2f spacings) %s of %.7f where the label puts it.\n",
                axis, labelled + d.degrees, std::fabs(d.degrees), d.spacings,
                d.degrees > 0 ? ahead : behind, labelled);
  text += line;
}

}  // namespace

PositionDrift latitude_drift(const GridSettings& s) {
  // Each operand is widened before the arithmetic, so float32 rounding does not enter the
  // reference value.
  const double labelled = double(s.upper_left_lat) - double(s.nlat - 1) * double(s.dlat);
  return drift(row_latitudes(s, false).back(), labelled, s.dlat);
}

PositionDrift longitude_drift(const GridSettings& s) {
  const double labelled = double(s.upper_left_lon) + double(s.nlon - 1) * double(s.dlon);
  return drift(column_longitudes(s, false).back(), labelled, s.dlon);
}

std::string drift_warning(const GridSettings& s, bool exact_positions) {
  // The counts are tested before the drifts are computed, since back() needs at least one line.
  if (exact_positions || s.nlat < 1 || s.nlon < 1) return "";
  std::string text;
  const PositionDrift lat = latitude_drift(s), lon = longitude_drift(s);
  if (lat.spacings > drift_warning_spacings)
    describe(text, "latitude", "north", "south", lat,
             double(s.upper_left_lat) - double(s.nlat - 1) * double(s.dlat));
  if (lon.spacings > drift_warning_spacings)
    describe(text, "longitude", "east", "west", lon,
             double(s.upper_left_lon) + double(s.nlon - 1) * double(s.dlon));
  // The advice is added once, even when both axes drift.
  if (!text.empty())
    text +=
        "kelvane: the grid's values are computed where the running positions fall. Add the switch "
        "/g for exact grid positions, or let kelprep choose a corner and spacing whose sums are "
        "exact in float32.\n";
  return text;
}

}  // namespace kelvane
