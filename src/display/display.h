// The progress display as the pipeline and the run sequence see it: video
// start-up and return to text, the progress screen, the map-to-screen
// transform and the saved picture.
#pragma once

#include <string>

#include "core/grid_settings.h"

namespace kelvane {

// ---- video start-up (run-wide state in video_state) ----

// Starts the graphics display: chooses and sets the mode from the requested
// video letter (first start) or sets the chosen mode again (later starts),
// then builds and loads the palette. Throws an Error (ErrorKind::display) on
// failure.
void graphics_start();

// Returns to the text screen (cleared). Safe to call any number of times.
void restore_text_screen();

// The requested or chosen video letter (0 = none requested).
void set_requested_video_letter(char letter);
char current_video_letter();

// Screen size fixed by the first start.
int screen_width();
int screen_height();

// ---- map-to-screen ----

struct ScreenPoint {
  float x;
  float y;
};

// The oblique relief view of a grid: its settings and the view's own fields,
// each computed in double from float32 fields and stored back as float32.
struct ViewTransform : GridSettings {
  float mid_z = 0.0f;        // (max_z + min_z) * 0.5
  float mid_lat = 0.0f;      // (lower_right_lat + upper_left_lat) * 0.5
  float mid_lon = 0.0f;      // (upper_left_lon + lower_right_lon) * 0.5
  float cos_mid_lat = 0.0f;  // cos(mid_lat * degree_to_radian)
  float scale = 0.0f;        // screen pixels per degree
  float z_scale = 0.0f;      // screen pixels per Z unit
};

// Screen pixels that the whole Z range spans on the progress screen.
constexpr double relief_height = 128.0;

// The view of grid s on the screen the first start fixed: the centre, the Z
// fields and the fitted scale. When every contour value is the same, z_scale
// is 0: the view is drawn without relief instead of dividing by zero.
ViewTransform make_view_transform(const GridSettings& s);

// Screen position of a map point lifted by its value z.
ScreenPoint map_to_screen(const ViewTransform& s, float lat, float lon, float z);

// Fits s.scale to the screen (s.scale must be 1.0 on entry).
void setup_screen_scale(ViewTransform& s);

// ---- progress screen ----

enum class Banner {
  making_border,         // " MAKING SPLINE BORDER  "
  processing_longitude,  // "  PROCESSING LONGITUDE "
  saving_longitude,      // "    SAVING LONGITUDE "
  processing_latitude,   // "  PROCESSING LATITUDE  "
  combining,             // "    COMBINING FILES    "
  hit_any_key,           // "< HIT ANY KEY TO EXIT >"
};

// Background, grid box and legend: the screen before the first phase.
void draw_initial_screen(const ViewTransform& s, int spline_border);

void show_banner(Banner banner);

// One node of a pass: the profile segment from the previous node and the
// violation marker.
void plot_node(int j, float x, float y, float z, int result, float previous_x, float previous_y,
               float previous_z);

// Writes the screen as it stands to an indexed PNG; false when it cannot.
bool save_screen_picture(const std::string& path);

// ---- progress line on standard error (only when it is a terminal) ----

void progress_begin(const char* phase, long total_lines);
void progress_advance(long lines_done);
void progress_clear();

}  // namespace kelvane
