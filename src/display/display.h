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
// then builds and loads the palette. Ends the run with its message on failure.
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

// Screen position of a map point lifted by its value z.
ScreenPoint map_to_screen(const GridSettings& s, float lat, float lon, float z);

// Fits s.scale to the screen (s.scale must be 1.0 on entry).
void setup_screen_scale(GridSettings& s);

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
void draw_initial_screen(const GridSettings& s, int spline_border);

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
