// The drawing operations of the progress display. Coordinates are pixels
// from the top left of the screen, x to the right and y downward; a colour is
// a palette index. Everything is clipped to the size of the screen's mode
// and drawn at once into it.
#pragma once

#include "platform/screen.h"

namespace kelvane {

// One pixel, when 0 <= colour <= 255 and (x, y) lies on the screen;
// otherwise nothing. Every operation but draw_box clips through it.
void draw_point(Screen& screen, int x, int y, int colour);

// Filled rectangle of width x height pixels with its top left corner at
// (x, y), cut to the screen and drawn as one horizontal span per row.
// Nothing when it lies off the screen or width or height is 0 or less.
void draw_box(Screen& screen, int colour, int x, int y, int width, int height);

// Outline whose edges lie on the columns x and x + width and the rows y and
// y + height (width + 1 by height + 1 pixels).
void draw_frame(Screen& screen, int x, int y, int colour, int width, int height);

// Straight line with both end points, by Bresenham's rule: the end points
// are ordered along the major axis first, and an error of exactly 0 takes the
// diagonal step, so a line and its reverse set the same pixels.
void draw_line(Screen& screen, int x1, int y1, int x2, int y2, int colour);

// text in the label font at 1/divisor of the glyph size, the first glyph
// cell's top left at (x, y): glyph row j is drawn when j is a multiple of
// divisor, at row y + j / divisor, column k at x + k / divisor; the pen moves
// 15 / divisor pixels per character. divisor must be 1 or more.
void draw_text(Screen& screen, int colour, int x, int y, const char* text, int divisor);

}  // namespace kelvane
