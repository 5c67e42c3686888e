// The progress display: the in-memory screen, the live window that shows it
// when a display is reachable, the video start-up that chooses the mode and
// fixes the screen size, the loaded palette, and the return to text. The
// application makes one for the run and hands it to what draws.
#pragma once

#include <string>
#include <utility>

#include "display/palette.h"
#include "display/video.h"
#include "platform/screen.h"
#include "platform/window.h"

namespace kelvane {

class Display {
 public:
  Display();
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  // The video letter the first start requests (0: the video choice file's).
  void set_requested_video_letter(char letter) { video_.type_letter = letter; }
  // The requested letter; after the first start the letter of the type set.
  char current_video_letter() const { return video_.type_letter; }

  // Starts the graphics display. The first start reads the choice files,
  // starts the adapter (the window system when a display is reachable),
  // chooses and sets the mode from the requested letter, fixes the screen
  // size and builds the loaded palette; a failure throws an Error
  // (ErrorKind::display) with its message. Every later start sets the mode
  // of the first start again and loads the same palette: no file is read, no
  // type is tested. Either way the screen is cleared to pixel value 0.
  void graphics_start();

  // Returns to the text screen (cleared). Safe to call any number of times.
  void restore_text_screen();

  // Closes the live window for good (for example before the program is
  // replaced by another); drawing goes on off screen.
  void video_shutdown();

  // Screen size fixed by the first start.
  int screen_width() const { return video_.screen_width; }
  int screen_height() const { return video_.screen_height; }

  const VideoState& video_state() const { return video_; }
  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }
  Window& window() { return window_; }

  // Replaces the test of a type's availability; an empty function restores
  // the display's own (in a live window a type is available when it fits the
  // desktop; off screen every type is). For tests.
  void set_video_availability(VideoAvailability available) { availability_ = std::move(available); }

 private:
  char first_start(char requested);
  bool boot_adapter();
  bool type_available(const VideoType& type) const;
  void set_mode(uint16_t kit_mode);

  VideoState video_;
  VideoAvailability availability_;
  Palette loaded_palette_{};  // built at the first start, loaded at every start
  Screen screen_;
  Window window_{screen_};
};

// Writes the screen as it stands to an indexed PNG; false when it cannot.
bool save_screen_picture(const Screen& screen, const std::string& path);

}  // namespace kelvane
