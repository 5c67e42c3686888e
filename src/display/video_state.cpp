// The start of the graphics display and the return to text.
#include <cstdio>

#include "core/error.h"
#include "display/choice_files.h"
#include "display/display.h"
#include "display/palette.h"
#include "display/video.h"
#include "platform/console.h"
#include "platform/screen.h"
#include "platform/window.h"

namespace kelvane {

namespace {

VideoState video;
VideoAvailability availability_override;

const VideoType* type_of_mode(uint16_t kit_mode) {
  for (const VideoType& type : VideoTypeTable) {
    if (type.kit_mode == kit_mode) return &type;
  }
  return nullptr;
}

// Whether the type can be set with one video page on this machine.
bool type_available(const VideoType& type) {
  if (availability_override) return availability_override(type);
  if (!video.windowed) return true;
  const DesktopSize desktop = window_desktop_size();
  return type.width <= desktop.width && type.height <= desktop.height;
}

// Sets a mode by its adapter number: the text mode or one of the table's.
void set_mode(uint16_t kit_mode) {
  const VideoType* type = type_of_mode(kit_mode);
  if (type == nullptr) {
    screen_set_text_mode();
    window_set_graphics(false);
    return;
  }
  screen_set_graphics_mode(type->width, type->height, type->colours);
  if (video.windowed) {
    window_fit_to_screen(type->width, type->height);
    window_set_graphics(true);
  }
}

// Starts the adapter: the window system when a display can be reached,
// otherwise the off-screen frame alone (with a note when a display was named
// but does not answer). False when a display was reachable but its window
// system could not be started.
bool boot_adapter() {
  if (!window_display_reachable()) {
    if (window_display_named())
      std::fputs(
          "kelvane: the display that DISPLAY or WAYLAND_DISPLAY names does not answer; the "
          "progress is drawn off screen.\n",
          stderr);
    return true;
  }
  if (!window_system_start()) return false;
  video.windowed = true;
  console_attach_window(window_poll_key);
  return true;
}

// A failure of the start: the message before the letter, the letter (none
// when there is none: an empty choice file, or one that starts with a NUL
// byte, names no letter) and the rest.
[[noreturn]] void fail_start(const char* before, char letter, const char* after) {
  std::string text = before;
  if (letter != 0) text += letter;
  throw Error(ErrorKind::display, text + after);
}

}  // namespace

const VideoState& video_state() {
  return video;
}

char mode_select(char requested) {
  if (!video.adapter_booted) {
    const std::string directory = choice_directory();
    video.svga_method = read_boot_choice(directory);
    const ProjectorChoice projector = read_projector_choice(directory);
    video.projector_low = projector.low;
    video.projector_cut = projector.cut;
  }
  if (requested == 0) {
    const VideoChoice choice = read_video_choice(choice_directory());
    requested = choice.letter;
    video.force_mark = choice.force_mark;
  }
  if (video.adapter_booted) {
    // Repeated start: the mode of the first start again, nothing else.
    set_mode(video.current_mode);
    return requested;
  }

  video.start_mode = text_mode;  // the program always starts on the text console
  video.adapter_booted = true;
  if (!boot_adapter()) throw Error(ErrorKind::display, "Could not Boot Video Board.\n\n");

  size_t row = 0;
  while (row < VideoTypeTable.size() && VideoTypeTable[row].letter != requested) ++row;
  if (row == VideoTypeTable.size())
    fail_start("Could not identify Video Type '", requested, "'.\n\n");
  if (video.force_mark != 'F') {
    while (row < VideoTypeTable.size() && !type_available(VideoTypeTable[row])) ++row;
    if (row == VideoTypeTable.size()) {
      fail_start("Could not Boot for Video Type '", requested, "'.\n\n");
    }
  }

  const VideoType& chosen = VideoTypeTable[row];
  video.current_mode = chosen.kit_mode;
  set_mode(chosen.kit_mode);
  video.screen_width = chosen.width;
  video.screen_height = chosen.height;
  return chosen.letter;
}

void graphics_start() {
  video.type_letter = mode_select(video.type_letter);
  palette_load();
}

void restore_text_screen() {
  set_mode(video.start_mode);
  clear_text_screen();
}

void set_requested_video_letter(char letter) {
  video.type_letter = letter;
}
char current_video_letter() {
  return video.type_letter;
}
int screen_width() {
  return video.screen_width;
}
int screen_height() {
  return video.screen_height;
}

void set_video_availability(VideoAvailability available) {
  availability_override = std::move(available);
}

void reset_video_state() {
  window_system_stop();
  screen_set_text_mode();
  video = VideoState{};
  availability_override = nullptr;
}

void video_shutdown() {
  window_system_stop();
  video.windowed = false;
}

}  // namespace kelvane
