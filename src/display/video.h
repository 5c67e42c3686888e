// Video start-up and mode choice: the table of selectable video types, the
// run-wide video state, the choice of the mode and the hooks with which tests
// replace the test of a type's availability.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace kelvane {

// One selectable video type. Fields in the order of the type table.
struct VideoType {
  int16_t height;           // pixels
  int16_t width;            // pixels
  uint16_t colours;         // 16 or 256
  uint16_t kit_mode;        // the adapter's number of the mode
  char letter;              // upper-case letter that selects the type
  const char* description;  // at most 54 characters
};

// The seven types, largest first. The row order is the fallback order: a
// type that is not available is replaced by the first available row below it.
extern const std::array<VideoType, 7> VideoTypeTable;

// Adapter mode number of the 80-column colour text mode.
constexpr uint16_t text_mode = 3;

// The run-wide video state; one instance, owned by the video start-up.
struct VideoState {
  char type_letter = 0;             // requested type; after the first start the type set
  int16_t svga_method = 0;          // adapter initialisation: 0 probe, 1 VESA
  char force_mark = 0;              // 'F': take the requested type without testing it
  int16_t projector_low = 0;        // projector correction: output level for input 0
  int16_t projector_cut = 0;        // projector correction: lowering of the top level
  uint16_t start_mode = text_mode;  // mode in effect when the program started
  uint16_t current_mode = 0;        // mode of the type set at the first start (0: none yet)
  bool adapter_booted = false;      // the first start has run
  int16_t screen_width = 0;         // size of the type set at the first start
  int16_t screen_height = 0;
  bool windowed = false;  // a live window shows the screen
};

const VideoState& video_state();

// Chooses and sets the mode for the requested letter and returns the letter
// of the type now set. The first call reads the choice files, starts the
// adapter (the window system when a display is reachable), tests the types
// from the requested row downward and fixes the screen size; later calls only
// set the same mode again. A failure throws an Error (ErrorKind::display)
// with its message.
char mode_select(char requested);

// Test of a type's availability. Without a replacement: in a live window a
// type is available when it fits the desktop; off screen every type is.
using VideoAvailability = std::function<bool(const VideoType&)>;

// Replaces the availability test (an empty function restores the platform's
// own). For tests.
void set_video_availability(VideoAvailability available);

// Returns the video state to that of program start: no letter, adapter not
// booted, text mode, the window system stopped, the platform's availability
// test. For tests, which run several starts in one process.
void reset_video_state();

// Closes the live window for good (for example before the program is replaced
// by another); drawing goes on off screen.
void video_shutdown();

}  // namespace kelvane
