// The oblique relief view of a grid on the progress screen: where a map
// point lifted by its value lands on a screen of a given size.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/grid_settings.h"

namespace kelvane {

struct ScreenPoint {
  float x;
  float y;
};

// The view of a grid: its settings and the view's own fields, each computed
// in double from float32 fields and stored back as float32, and the size of
// the screen it is drawn on.
struct ViewTransform : GridSettings {
  float mid_z = 0.0f;        // (max_z + min_z) * 0.5
  float mid_lat = 0.0f;      // (lower_right_lat + upper_left_lat) * 0.5
  float mid_lon = 0.0f;      // (upper_left_lon + lower_right_lon) * 0.5
  float cos_mid_lat = 0.0f;  // cos(mid_lat * degree_to_radian)
  float scale = 0.0f;        // screen pixels per degree
  float z_scale = 0.0f;      // screen pixels per Z unit
  int screen_width = 0;      // pixels
  int screen_height = 0;
};

// Screen pixels that the whole Z range spans on the progress screen.
constexpr double relief_height = 128.0;

// The view of grid s on a screen of the given size: the centre, the Z fields
// and the fitted scale. When every contour value is the same, z_scale is 0:
// the view is drawn without relief instead of dividing by zero.
ViewTransform make_view_transform(const GridSettings& s, int screen_width, int screen_height);

// The double nearest to 1 / 1.414: flattens the vertical axis.
constexpr double view_flattening = 0.7072135785007072;

// Screen position of a map point lifted by its value z. (Inline: the nodes
// of a line are mapped in a loop on the workers.)
inline ScreenPoint map_to_screen(const ViewTransform& s, float lat, float lon, float z) {
  const auto half_width = static_cast<int16_t>(s.screen_width) / 2;
  const auto half_height = static_cast<int16_t>(s.screen_height) / 2;
  const float dx = static_cast<float>((static_cast<double>(lon) - s.mid_lon) * s.cos_mid_lat);
  const double dy = static_cast<double>(s.mid_lat) - lat;
  const double x = (dx - dy) * s.scale + half_width;
  const double d = (dx + dy) * s.scale * view_flattening;
  double y = d + half_height;
  if (z != MISSING_DATA_VALUE) y = d + (static_cast<double>(s.mid_z) - z) * s.z_scale + half_height;
  return {static_cast<float>(x), static_cast<float>(y)};
}

// The screen positions of the nodes of a grid line, as map_to_screen gives
// them, x and y of node j at xy[2 j] and xy[2 j + 1]: a longitude line at
// longitude g with its nodes at latitudes along[j], or (longitude_line
// false) a latitude line at latitude g with its nodes at longitudes
// along[j]; z[j] is node j's value. Several nodes at a time where the
// processor can.
void map_line_to_screen(const ViewTransform& s, bool longitude_line, float g, const float* along,
                        const float* z, size_t count, float* xy);

// Fits s.scale to the screen (s.scale must be 1.0 on entry).
void setup_screen_scale(ViewTransform& s);

}  // namespace kelvane
