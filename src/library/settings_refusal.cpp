/*
 * Tests grid settings in a fixed order and words the first problem found; an empty string means
 * that there is none. settings_problem looks at the five numbers first, then has lines_problem
 * test the line counts, and goes on to the corner, the poles and the spacings. The later tests can
 * thus count on finite numbers and at least one line each way.
 */
#include "library/settings_refusal.h"

#include <cmath>

namespace kelvane {

std::string lines_problem(const GridSettings& s) {
  if (s.nlat < 1 || s.nlon < 1)
    return "The grid needs at least one latitude line and one longitude line (nlat = " +
           std::to_string(s.nlat) + ", nlon = " + std::to_string(s.nlon) + ").";
  if (s.nlat > max_grid_lines || s.nlon > max_grid_lines)
    return "The grid may have at most " + std::to_string(max_grid_lines) +
           " lines in each direction (nlat = " + std::to_string(s.nlat) +
           ", nlon = " + std::to_string(s.nlon) + ").";
  return "";
}

// False for a value that is not finite: settings_problem refuses that with its own message.
bool flexibility_outside_range(float flex) {
  return std::isfinite(flex) && (flex < 0.0f || flex > 1.0f);
}

std::string flexibility_problem(const std::string& word) {
  return "The flex argument '" + word + "' lies outside 0 to 1.";
}

std::string settings_problem(const GridSettings& s, const SettingsWords& words, bool planar) {
  // The order has to match that of SettingsWords, since each number is paired with its word by
  // index.
  const float numbers[] = {s.upper_left_lat, s.upper_left_lon, s.dlat, s.dlon, s.flex};
  for (size_t k = 0; k < words.size(); ++k)
    if (!std::isfinite(numbers[k]))
      return "The " + words[k].name + " argument '" + words[k].word + "' is not a finite number.";
  const std::string lines = lines_problem(s);
  if (!lines.empty()) return lines;
  if (!std::isfinite(s.lower_right_lat) || !std::isfinite(s.lower_right_lon))
    return "The grid's lower-right corner lies beyond the range of the numbers it is held in.";
  // Beyond a pole the cosine that weighs the latitude lines turns negative,
  // and with it the test that tells a node without value.
  if (!planar && (std::fabs(s.upper_left_lat) > 90.0f || std::fabs(s.lower_right_lat) > 90.0f))
    return "The grid's latitude lines run from " + std::to_string(s.upper_left_lat) + " to " +
           std::to_string(s.lower_right_lat) + ", beyond a pole.";
  // A single line needs no spacing, so nlat = 1 with dlat = 0 passes, while nlat = 2 is refused.
  if (s.dlat == 0.0f && s.nlat > 1)
    return "A latitude spacing of 0 puts all " + std::to_string(s.nlat) +
           " latitude lines in one place.";
  if (s.dlon == 0.0f && s.nlon > 1)
    return "A longitude spacing of 0 puts all " + std::to_string(s.nlon) +
           " longitude lines in one place.";
  return "";
}

}  // namespace kelvane
