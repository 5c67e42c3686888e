// The layout of the progress screen: the grid's bounding box in the oblique
// relief view, the legend of the node markers, the phase banners and the
// profile of every evaluated grid line.
#pragma once

#include "core/grid_settings.h"
#include "display/draw.h"
#include "display/map_to_screen.h"
#include "platform/screen.h"

namespace kelvane {

// Colours of the progress screen (palette indices).
constexpr int background_colour = 15;
constexpr int grid_box_colour = 0;
constexpr int legend_text_colour = 3;
constexpr int profile_colour = 3;
constexpr int violation_colour = 7;      // the report's YELLOW
constexpr int extrapolation_colour = 5;  // the report's RED

enum class Banner {
  making_border,         // " MAKING SPLINE BORDER  "
  processing_longitude,  // "  PROCESSING LONGITUDE "
  saving_longitude,      // "    SAVING LONGITUDE "
  processing_latitude,   // "  PROCESSING LATITUDE  "
  combining,             // "    COMBINING FILES    "
  hit_any_key,           // "< HIT ANY KEY TO EXIT >"
};

// How one banner is drawn: its box, then its text at divisor 2.
struct BannerStyle {
  const char* text;
  int box_colour;
  int text_colour;
  int text_x;
  int box_y;
  int box_width;
  int box_height;
};
BannerStyle banner_style(Banner banner);

// The marker legend: the violation entry, and the extrapolation entry only
// when the spline border is off.
void draw_legend(Screen& screen, int spline_border);

// Background, grid box and legend: the screen before the first phase.
void draw_initial_screen(Screen& screen, const ViewTransform& s, int spline_border);

// A screen coordinate from a float position: truncated toward zero to a
// 16-bit integer; positions beyond the 16-bit range (or not finite) are held
// at its ends, which lie off every screen.
inline int screen_coordinate(float position) {
  if (!(position > -32768.0f)) return -32768;  // also not a number
  if (position >= 32768.0f) return 32767;
  return static_cast<int>(position);
}

constexpr int banner_text_y = 32;
constexpr int banner_text_divisor = 2;
constexpr int marker_size = 5;  // draw_frame size of a 6 x 6 outline

// The banner's box, then its text, on a canvas (draw.h).
template <class Canvas>
void show_banner(Canvas& canvas, Banner banner) {
  const BannerStyle style = banner_style(banner);
  draw_box(canvas, style.box_colour, 0, style.box_y, style.box_width, style.box_height);
  draw_text(canvas, style.text_colour, style.text_x, banner_text_y, style.text,
            banner_text_divisor);
}
inline void show_banner(Screen& screen, Banner banner) {
  ScreenCanvas canvas(screen);
  show_banner(canvas, banner);
}

// One node of a pass at screen position (sx, sy): the profile segment from
// the previous node and the violation marker, on a canvas.
template <class Canvas>
void plot_screen_node(Canvas& canvas, int j, int sx, int sy, float z, int result, int previous_sx,
                      int previous_sy, float previous_z) {
  if (j > 0 && z != MISSING_DATA_VALUE && previous_z != MISSING_DATA_VALUE)
    draw_line(canvas, sx, sy, previous_sx, previous_sy, profile_colour);
  if (result < 1 && z != MISSING_DATA_VALUE)
    draw_frame(canvas, sx - 2, sy - 2, violation_colour, marker_size, marker_size);
}

// The same from the nodes' float positions.
template <class Canvas>
void plot_node(Canvas& canvas, int j, float x, float y, float z, int result, float previous_x,
               float previous_y, float previous_z) {
  plot_screen_node(canvas, j, screen_coordinate(x), screen_coordinate(y), z, result,
                   screen_coordinate(previous_x), screen_coordinate(previous_y), previous_z);
}
inline void plot_node(Screen& screen, int j, float x, float y, float z, int result,
                      float previous_x, float previous_y, float previous_z) {
  ScreenCanvas canvas(screen);
  plot_node(canvas, j, x, y, z, result, previous_x, previous_y, previous_z);
}

}  // namespace kelvane
