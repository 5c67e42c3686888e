/*
 * Turns grid corners, node positions and banner choices into integer draws on a Screen.
 * draw_initial_screen lays down the background, then the box and legend; show_banner and plot_node
 * draw over that picture, so call order decides what stays visible. Float positions pass through
 * screen_coordinate first. Nothing is remembered between calls: plot_node's caller hands in the
 * previous node.
 */
#include "display/progress_screen.h"

#include <cmath>

#include "display/draw.h"

namespace kelvane {

namespace {

constexpr int text_divisor = 2;
constexpr int banner_text_y = 32;
constexpr int marker_size = 5;  // draw_frame size of a 6 x 6 outline

void line_between(Screen& screen, ScreenPoint a, ScreenPoint b) {
  draw_line(screen, screen_coordinate(a.x), screen_coordinate(a.y), screen_coordinate(b.x),
            screen_coordinate(b.y), grid_box_colour);
}

// The twelve edges of the grid's bounding box: the top face at max_z, the
// bottom face at min_z and the four uprights, in colour 0.
void draw_grid_box(Screen& screen, const ViewTransform& s) {
  // The corners go round the face, so neighbouring entries share an edge and entry 3 joins back to
  // entry 0. bottom keeps the same order, so equal indices form an upright.
  const ScreenPoint top[4] = {
      map_to_screen(s, s.upper_left_lat, s.upper_left_lon, s.max_z),
      map_to_screen(s, s.upper_left_lat, s.lower_right_lon, s.max_z),
      map_to_screen(s, s.lower_right_lat, s.lower_right_lon, s.max_z),
      map_to_screen(s, s.lower_right_lat, s.upper_left_lon, s.max_z),
  };
  const ScreenPoint bottom[4] = {
      map_to_screen(s, s.upper_left_lat, s.upper_left_lon, s.min_z),
      map_to_screen(s, s.upper_left_lat, s.lower_right_lon, s.min_z),
      map_to_screen(s, s.lower_right_lat, s.lower_right_lon, s.min_z),
      map_to_screen(s, s.lower_right_lat, s.upper_left_lon, s.min_z),
  };
  for (int i = 0; i < 4; ++i) line_between(screen, top[i], top[(i + 1) % 4]);
  for (int i = 0; i < 4; ++i) line_between(screen, bottom[i], bottom[(i + 1) % 4]);
  for (int i = 0; i < 4; ++i) line_between(screen, top[i], bottom[i]);
}

}  // namespace

int screen_coordinate(float position) {
  // The range is tested before the cast because converting an unrepresentable float to int is
  // undefined. NaN fails every ordered comparison, so the negated test catches it. -3.7 gives -3
  // and 40000 gives 32767.
  if (!(position > -32768.0f)) return -32768;  // also not a number
  if (position >= 32768.0f) return 32767;
  return static_cast<int>(position);
}

BannerStyle banner_style(Banner banner) {
  switch (banner) {
    case Banner::making_border:
      return {" MAKING SPLINE BORDER  ", 11, 4, 4, 31, 168, 13};
    case Banner::processing_longitude:
      return {"  PROCESSING LONGITUDE ", 10, 4, 4, 31, 168, 13};
    case Banner::saving_longitude:
      return {"    SAVING LONGITUDE ", 9, 0, 4, 31, 168, 13};
    case Banner::processing_latitude:
      return {"  PROCESSING LATITUDE  ", 8, 0, 4, 31, 168, 13};
    case Banner::combining:
      return {"    COMBINING FILES    ", 7, 0, 8, 31, 168, 13};
    // This box starts higher but ends level with the others (29 + 15 = 31 + 13 = 44) and is wider,
    // so it covers any phase banner before it.
    case Banner::hit_any_key:
      return {"< HIT ANY KEY TO EXIT >", 5, 4, 8, 29, 175, 15};
  }
  return {"", 0, 0, 0, 0, 0, 0};
}

void draw_legend(Screen& screen, int spline_border) {
  draw_frame(screen, 2, 4, violation_colour, marker_size, marker_size);
  draw_text(screen, legend_text_colour, 12, 2, "Point Violated Isopleths", text_divisor);
  if (spline_border == 0) {
    draw_frame(screen, 2, 19, extrapolation_colour, marker_size, marker_size);
    draw_text(screen, legend_text_colour, 12, 17, "Extrapolated Point", text_divisor);
  }
}

void draw_initial_screen(Screen& screen, const ViewTransform& s, int spline_border) {
  draw_box(screen, background_colour, 0, 0, screen.frame().width, screen.frame().height);
  draw_grid_box(screen, s);
  draw_legend(screen, spline_border);
}

void show_banner(Screen& screen, Banner banner) {
  const BannerStyle style = banner_style(banner);
  draw_box(screen, style.box_colour, 0, style.box_y, style.box_width, style.box_height);
  draw_text(screen, style.text_colour, style.text_x, banner_text_y, style.text, text_divisor);
}

void plot_node(Screen& screen, int j, float x, float y, float z, int result, float previous_x,
               float previous_y, float previous_z) {
  const int sx = screen_coordinate(x);
  const int sy = screen_coordinate(y);
  // A segment needs both ends: if node 2 is missing, neither 1-2 nor 2-3 is drawn and the profile
  // shows a gap.
  if (j > 0 && z != MISSING_DATA_VALUE && previous_z != MISSING_DATA_VALUE) {
    draw_line(screen, sx, sy, screen_coordinate(previous_x), screen_coordinate(previous_y),
              profile_colour);
  }
  if (result < 1 && z != MISSING_DATA_VALUE) {
    // The offset of 2 puts the node inside the outline: for sx = 100 it spans columns 98 to 103.
    draw_frame(screen, sx - 2, sy - 2, violation_colour, marker_size, marker_size);
  }
}

}  // namespace kelvane
