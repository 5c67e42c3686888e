// The layout of the progress screen: the grid's bounding box in the oblique
// relief view, the legend of the node markers, the phase banners and the
// profile of every evaluated grid line.
#pragma once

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

void show_banner(Screen& screen, Banner banner);

// One node of a pass: the profile segment from the previous node and the
// violation marker.
void plot_node(Screen& screen, int j, float x, float y, float z, int result, float previous_x,
               float previous_y, float previous_z);

// A screen coordinate from a float position: truncated toward zero to a
// 16-bit integer; positions beyond the 16-bit range (or not finite) are held
// at its ends, which lie off every screen.
int screen_coordinate(float position);

}  // namespace kelvane
