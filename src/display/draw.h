// The drawing operations of the progress display. Coordinates are pixels
// from the top left of the screen, x to the right and y downward; a colour is
// a palette index. Everything is clipped to the size of the drawing area and
// drawn at once into it.
//
// The operations draw on any canvas: the screen itself, or a layer of the
// screen that one thread draws on (screen_layers.h). A canvas C offers
//   int C::width() const, int C::height() const   the drawing area in pixels;
//   void C::plot(int x, int y, int colour)        (x, y) inside the area,
//                                                 0 <= colour <= 255;
//   void C::span(int row, int from, int to, int colour)
//                                                 columns from to to (from <=
//                                                 to) of a row, all inside.
// The same calls on two canvases set the same pixels to the same colours.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "display/label_font.h"
#include "platform/screen.h"

namespace kelvane {

// The screen as a canvas: its current colour, pen and plot and span calls,
// as the adapter draws.
class ScreenCanvas {
 public:
  explicit ScreenCanvas(Screen& screen) : screen_(screen) {}
  int width() const { return screen_.frame().width; }
  int height() const { return screen_.frame().height; }
  void plot(int x, int y, int colour) {
    screen_.set_colour(colour);
    screen_.plot_point(x, y);
  }
  void span(int row, int from, int to, int colour) {
    screen_.set_colour(colour);
    screen_.move_to(from, row);
    screen_.line_to(to, row);
  }

 private:
  Screen& screen_;
};

// One pixel, when 0 <= colour <= 255 and (x, y) lies on the canvas;
// otherwise nothing. Every operation but draw_box clips through it.
template <class Canvas>
void draw_point(Canvas& canvas, int x, int y, int colour) {
  if (colour < 0 || colour > 255) return;
  if (x < 0 || y < 0 || x >= canvas.width() || y >= canvas.height()) return;
  canvas.plot(x, y, colour);
}

// Filled rectangle of width x height pixels with its top left corner at
// (x, y), cut to the canvas and drawn as one horizontal span per row.
// Nothing when it lies off the canvas or width or height is 0 or less.
template <class Canvas>
void draw_box(Canvas& canvas, int colour, int x, int y, int width, int height) {
  if (width <= 0 || height <= 0) return;
  const int left = std::max(x, 0);
  const int right = std::min(x + width - 1, canvas.width() - 1);
  const int top = std::max(y, 0);
  const int bottom = std::min(y + height - 1, canvas.height() - 1);
  if (left > right || top > bottom) return;
  for (int row = top; row <= bottom; ++row) canvas.span(row, left, right, colour);
}

// Outline whose edges lie on the columns x and x + width and the rows y and
// y + height (width + 1 by height + 1 pixels).
template <class Canvas>
void draw_frame(Canvas& canvas, int x, int y, int colour, int width, int height) {
  for (int r = y; r <= y + height; ++r) {
    draw_point(canvas, x, r, colour);
    draw_point(canvas, x + width, r, colour);
  }
  for (int c = x; c <= x + width; ++c) {
    draw_point(canvas, c, y, colour);
    draw_point(canvas, c, y + height, colour);
  }
}

// Straight line with both end points, by Bresenham's rule: the end points
// are ordered along the major axis first, and an error of exactly 0 takes the
// diagonal step, so a line and its reverse set the same pixels.
template <class Canvas>
void draw_line(Canvas& canvas, int x1, int y1, int x2, int y2, int colour) {
  const int dx = std::abs(x2 - x1);
  const int dy = std::abs(y2 - y1);
  if (dy < dx) {
    if (x2 < x1) {
      std::swap(x1, x2);
      std::swap(y1, y2);
    }
    const int step = y2 > y1 ? 1 : -1;
    int error = 2 * dy - dx;
    int y = y1;
    draw_point(canvas, x1, y, colour);
    for (int x = x1 + 1; x <= x2; ++x) {
      if (error < 0) {
        error += 2 * dy;
      } else {
        y += step;
        error += 2 * (dy - dx);
      }
      draw_point(canvas, x, y, colour);
    }
  } else {
    if (y2 < y1) {
      std::swap(x1, x2);
      std::swap(y1, y2);
    }
    const int step = x2 > x1 ? 1 : -1;
    int error = 2 * dx - dy;
    int x = x1;
    draw_point(canvas, x, y1, colour);
    for (int y = y1 + 1; y <= y2; ++y) {
      if (error < 0) {
        error += 2 * dx;
      } else {
        x += step;
        error += 2 * (dx - dy);
      }
      draw_point(canvas, x, y, colour);
    }
  }
}

// text in the label font at 1/divisor of the glyph size, the first glyph
// cell's top left at (x, y): glyph row j is drawn when j is a multiple of
// divisor, at row y + j / divisor, column k at x + k / divisor; the pen moves
// 15 / divisor pixels per character. divisor must be 1 or more.
template <class Canvas>
void draw_text(Canvas& canvas, int colour, int x, int y, const char* text, int divisor) {
  for (const char* p = text; *p != '\0'; ++p) {
    const auto code = static_cast<unsigned char>(*p);
    if (code < label_font.size()) {
      const Glyph& glyph = label_font[code];
      for (int j = 0; j < glyph_rows; j += divisor) {
        for (int k = 0; k < glyph_columns; ++k) {
          if ((glyph[j] & glyph_column_bit(k)) != 0) {
            draw_point(canvas, x + k / divisor, y + j / divisor, colour);
          }
        }
      }
    }
    x += 15 / divisor;
  }
}

// The operations on the screen itself.
inline void draw_point(Screen& screen, int x, int y, int colour) {
  ScreenCanvas canvas(screen);
  draw_point(canvas, x, y, colour);
}
inline void draw_box(Screen& screen, int colour, int x, int y, int width, int height) {
  ScreenCanvas canvas(screen);
  draw_box(canvas, colour, x, y, width, height);
}
inline void draw_frame(Screen& screen, int x, int y, int colour, int width, int height) {
  ScreenCanvas canvas(screen);
  draw_frame(canvas, x, y, colour, width, height);
}
inline void draw_line(Screen& screen, int x1, int y1, int x2, int y2, int colour) {
  ScreenCanvas canvas(screen);
  draw_line(canvas, x1, y1, x2, y2, colour);
}
inline void draw_text(Screen& screen, int colour, int x, int y, const char* text, int divisor) {
  ScreenCanvas canvas(screen);
  draw_text(canvas, colour, x, y, text, divisor);
}

}  // namespace kelvane
