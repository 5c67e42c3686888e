// The optional video choice files, read from the configuration directory:
// "projectr.typ" (projector correction) and "givvideo.typ" (video type). A
// missing or malformed file gives the defaults, and so does one that is not a
// regular file (a FIFO is not waited for; a note on standard error says so).
// (The adapter choice "boot.typ" selects nothing on this platform and is not
// read.)
#pragma once

#include <cstdint>
#include <string>

namespace kelvane {

// "$XDG_CONFIG_HOME/kelvane/", or "$HOME/.config/kelvane/" when
// XDG_CONFIG_HOME is unset or empty; "" (no directory) when neither is set.
std::string choice_directory();

// The projector correction from "projectr.typ": two decimal integers. Both
// are 0 unless both numbers could be read.
struct ProjectorChoice {
  int16_t low = 0;
  int16_t cut = 0;
};
ProjectorChoice read_projector_choice(const std::string& directory);

// The first two characters of "givvideo.typ" as they stand (a carriage
// return before a line feed reads as the line feed alone): the requested
// letter and the force mark. Without the file: 'X' and 0. A character the
// file does not have is 0.
struct VideoChoice {
  char letter = 'X';
  char force_mark = 0;
};
VideoChoice read_video_choice(const std::string& directory);

}  // namespace kelvane
