/*
 * Defines the constant table of video modes, each row giving a mode's dimensions, colour count,
 * two short codes and a readable description.
 */
#include "display/video.h"

namespace kelvane {

// Height comes before width, the reverse of the description: {768, 1024, ...} is 1024x768.
const std::array<VideoType, 7> VideoTypeTable = {{
    {768, 1024, 256, 27, 'B', "Extended VGA (1024x768x256)"},
    {600, 800, 256, 26, 'A', "Extended VGA (800x600x256)"},
    {480, 640, 256, 25, 'X', "Extended VGA -- Standard (640x480x256)"},
    {400, 640, 256, 24, 'Y', "Extended VGA low memory (640x400x256)"},
    {480, 640, 16, 18, 'V', "Standard VGA high spatial resolution (640x480x16)"},
    {350, 640, 16, 16, 'E', "Standard EGA (640x350x16)"},
    {200, 320, 256, 19, 'S', "Standard VGA high color resolution (320x200x256)"},
}};

}  // namespace kelvane
