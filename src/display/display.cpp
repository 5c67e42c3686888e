// The start of the graphics display and the return to text.
#include "display/display.h"

#include <cstdio>

#include "core/error.h"
#include "display/choice_files.h"
#include "platform/console.h"

namespace kelvane {

namespace {

// The console takes the window's event pump as a plain function; it reaches
// the window of the display that attached it.
Window* attached_window = nullptr;

int poll_attached_window(bool at_key_wait) {
  return attached_window != nullptr ? attached_window->poll_key(at_key_wait) : key_none;
}

const VideoType* type_of_mode(uint16_t kit_mode) {
  for (const VideoType& type : VideoTypeTable) {
    if (type.kit_mode == kit_mode) return &type;
  }
  return nullptr;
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

Display::Display() = default;

Display::~Display() {
  if (attached_window == &window_) {
    console_attach_window(nullptr);
    attached_window = nullptr;
  }
}

// Whether the type can be set with one video page on this machine.
bool Display::type_available(const VideoType& type) const {
  if (availability_) return availability_(type);
  if (!video_.windowed) return true;
  const DesktopSize desktop = window_.desktop_size();
  return type.width <= desktop.width && type.height <= desktop.height;
}

// Sets a mode by its adapter number: the text mode or one of the table's.
void Display::set_mode(uint16_t kit_mode) {
  const VideoType* type = type_of_mode(kit_mode);
  if (type == nullptr) {
    screen_.set_text_mode();
    window_.set_graphics(false);
    return;
  }
  screen_.set_graphics_mode(type->width, type->height, type->colours);
  if (video_.windowed) {
    window_.fit_to_screen(type->width, type->height);
    window_.set_graphics(true);
  }
}

// Starts the adapter: the window system when a display can be reached,
// otherwise the off-screen frame alone (with a note when a display was named
// but does not answer). False when a display was reachable but its window
// system could not be started.
bool Display::boot_adapter() {
  if (!window_display_reachable()) {
    if (window_display_named())
      std::fputs(
          "kelvane: the display that DISPLAY or WAYLAND_DISPLAY names does not answer; the "
          "progress is drawn off screen.\n",
          stderr);
    return true;
  }
  if (!window_.start()) return false;
  video_.windowed = true;
  attached_window = &window_;
  console_attach_window(poll_attached_window);
  return true;
}

// The first start: the choice files, the adapter, the type from the
// requested letter downward, the screen size. Returns the letter of the type
// set.
char Display::first_start(char requested) {
  const std::string directory = choice_directory();
  const ProjectorChoice projector = read_projector_choice(directory);
  video_.projector_low = projector.low;
  video_.projector_cut = projector.cut;
  loaded_palette_ = loaded_palette(build_palette(), video_.projector_low, video_.projector_cut);
  if (requested == 0) {
    const VideoChoice choice = read_video_choice(directory);
    requested = choice.letter;
    video_.force_mark = choice.force_mark;
  }

  video_.start_mode = text_mode;  // the program always starts on the text console
  video_.adapter_booted = true;
  if (!boot_adapter()) throw Error(ErrorKind::display, "Could not Boot Video Board.\n\n");

  size_t row = 0;
  while (row < VideoTypeTable.size() && VideoTypeTable[row].letter != requested) ++row;
  if (row == VideoTypeTable.size())
    fail_start("Could not identify Video Type '", requested, "'.\n\n");
  if (video_.force_mark != 'F') {
    while (row < VideoTypeTable.size() && !type_available(VideoTypeTable[row])) ++row;
    if (row == VideoTypeTable.size()) {
      fail_start("Could not Boot for Video Type '", requested, "'.\n\n");
    }
  }

  const VideoType& chosen = VideoTypeTable[row];
  video_.current_mode = chosen.kit_mode;
  set_mode(chosen.kit_mode);
  video_.screen_width = chosen.width;
  video_.screen_height = chosen.height;
  return chosen.letter;
}

void Display::graphics_start() {
  if (video_.adapter_booted) {
    set_mode(video_.current_mode);
  } else {
    video_.type_letter = first_start(video_.type_letter);
  }
  screen_.load_palette(0, 256, loaded_palette_.data());
}

void Display::restore_text_screen() {
  set_mode(video_.start_mode);
  clear_text_screen();
}

void Display::video_shutdown() {
  window_.stop();
  video_.windowed = false;
}

}  // namespace kelvane
