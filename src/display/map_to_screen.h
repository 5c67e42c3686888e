// The oblique relief view of a grid on the progress screen: where a map
// point lifted by its value lands on a screen of a given size.
#pragma once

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

// Screen position of a map point lifted by its value z.
ScreenPoint map_to_screen(const ViewTransform& s, float lat, float lon, float z);

// Fits s.scale to the screen (s.scale must be 1.0 on entry).
void setup_screen_scale(ViewTransform& s);

}  // namespace kelvane
