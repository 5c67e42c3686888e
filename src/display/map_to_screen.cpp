// The oblique relief view: the map turned by 45 degrees (north-west up),
// flattened vertically and every point lifted by its value.
#include "display/map_to_screen.h"

#include <cmath>
#include <cstdint>

namespace kelvane {

namespace {

// The double nearest to 1 / 1.414: flattens the vertical axis.
constexpr double flattening = 0.7072135785007072;

// Screen rows that the relief of the whole Z range takes.
constexpr int relief_rows = 128;

// numerator / difference as float32, or nothing when the difference is 0 or
// the quotient is not finite.
bool usable_quotient(double numerator, double difference, float& quotient) {
  if (difference == 0.0) return false;
  quotient = static_cast<float>(numerator / difference);
  return std::isfinite(quotient);
}

}  // namespace

ViewTransform make_view_transform(const GridSettings& grid, int screen_width, int screen_height) {
  ViewTransform s;
  static_cast<GridSettings&>(s) = grid;
  s.screen_width = screen_width;
  s.screen_height = screen_height;
  s.mid_lon = float((double(s.upper_left_lon) + double(s.lower_right_lon)) * 0.5);
  s.mid_lat = float((double(s.lower_right_lat) + double(s.upper_left_lat)) * 0.5);
  s.cos_mid_lat = float(std::cos(double(s.mid_lat) * degree_to_radian));
  s.mid_z = float((double(s.max_z) + double(s.min_z)) * 0.5);
  const double range = double(s.max_z) - double(s.min_z);
  s.z_scale = range != 0.0 ? float(relief_height / range) : 0.0f;
  s.scale = 1.0f;
  setup_screen_scale(s);
  return s;
}

ScreenPoint map_to_screen(const ViewTransform& s, float lat, float lon, float z) {
  const auto half_width = static_cast<int16_t>(s.screen_width) / 2;
  const auto half_height = static_cast<int16_t>(s.screen_height) / 2;
  const float dx = static_cast<float>((static_cast<double>(lon) - s.mid_lon) * s.cos_mid_lat);
  const double dy = static_cast<double>(s.mid_lat) - lat;
  const double x = (dx - dy) * s.scale + half_width;
  const double d = (dx + dy) * s.scale * flattening;
  double y = d + half_height;
  if (z != MISSING_DATA_VALUE) y = d + (static_cast<double>(s.mid_z) - z) * s.z_scale + half_height;
  return {static_cast<float>(x), static_cast<float>(y)};
}

// Fits s.scale so that the grid spans at most the screen width between its
// south-west and north-east corners and at most the screen height less the
// relief rows between its north-west and south-east corners; the corners are
// mapped at mid_z with scale 1.0. A candidate whose corner difference is 0
// (a grid of one line, or spacings of 0) or whose quotient is not finite is
// not used; when neither candidate can be used the scale stays 1.0.
void setup_screen_scale(ViewTransform& s) {
  ViewTransform unit = s;
  unit.scale = 1.0f;
  const ScreenPoint north_west = map_to_screen(unit, s.upper_left_lat, s.upper_left_lon, s.mid_z);
  const ScreenPoint south_east = map_to_screen(unit, s.lower_right_lat, s.lower_right_lon, s.mid_z);
  const ScreenPoint south_west = map_to_screen(unit, s.lower_right_lat, s.upper_left_lon, s.mid_z);
  const ScreenPoint north_east = map_to_screen(unit, s.upper_left_lat, s.lower_right_lon, s.mid_z);

  const auto rows = static_cast<int16_t>(s.screen_height - relief_rows);
  float scale_y = 0.0f;
  float scale_x = 0.0f;
  const bool have_y =
      usable_quotient(rows, static_cast<double>(south_east.y) - north_west.y, scale_y);
  const bool have_x = usable_quotient(static_cast<int16_t>(s.screen_width),
                                      static_cast<double>(north_east.x) - south_west.x, scale_x);
  float scale = 1.0f;
  if (have_x && have_y) {
    scale = scale_x > scale_y ? scale_y : scale_x;
  } else if (have_x) {
    scale = scale_x;
  } else if (have_y) {
    scale = scale_y;
  }
  s.scale = scale;
}

}  // namespace kelvane
