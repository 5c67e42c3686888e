// The video types and the state of the video start-up: the table of
// selectable types and what the first start of a run chooses and fixes.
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

// The video state of one display.
struct VideoState {
  char type_letter = 0;             // requested type; after the first start the type set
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

// Test of a type's availability.
using VideoAvailability = std::function<bool(const VideoType&)>;

}  // namespace kelvane
