// Temporary bodies of the display interface so that the program links while
// the real display is being written.
#include "display/display.h"

void graphics_start() {}
void restore_text_screen() {}
namespace {
char requested_letter = 0;
}
void set_requested_video_letter(char letter) { requested_letter = letter; }
char current_video_letter() { return requested_letter; }
int screen_width() { return 640; }
int screen_height() { return 480; }
ScreenPoint map_to_screen(const RunSettings&, float, float, float) { return {0.0f, 0.0f}; }
void setup_screen_scale(RunSettings&) {}
void draw_initial_screen(const RunSettings&, int) {}
void show_banner(Banner) {}
void plot_node(int, float, float, float, int, float, float, float) {}
bool save_screen_picture(const std::string&) { return false; }
void progress_begin(const char*, long) {}
void progress_advance(long) {}
void progress_clear() {}
