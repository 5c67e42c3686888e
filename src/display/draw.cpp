/*
 * Rasterises shapes and label text onto the Screen passed in, keeping no state of its own.
 * Outlines, lines and glyphs are broken down into single pixels, while boxes go out as whole row
 * spans. Each pixel or box selects its colour on the Screen before plotting, so callers need not
 * set one first.
 */
#include "display/draw.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "display/label_font.h"

namespace kelvane {

void draw_point(Screen& screen, int x, int y, int colour) {
  if (colour < 0 || colour > 255) return;
  const FrameBuffer& frame = screen.frame();
  if (x < 0 || y < 0 || x >= frame.width || y >= frame.height) return;
  screen.set_colour(colour);
  screen.plot_point(x, y);
}

void draw_box(Screen& screen, int colour, int x, int y, int width, int height) {
  if (width <= 0 || height <= 0) return;
  const FrameBuffer& frame = screen.frame();
  const int left = std::max(x, 0);
  // The right edge comes from the unclipped x: x = -3 with width 5 covers columns -3 to 1, so 0 to
  // 1 remain.
  const int right = std::min(x + width - 1, frame.width - 1);
  const int top = std::max(y, 0);
  const int bottom = std::min(y + height - 1, frame.height - 1);
  if (left > right || top > bottom) return;
  screen.set_colour(colour);
  for (int row = top; row <= bottom; ++row) {
    screen.move_to(left, row);
    screen.line_to(right, row);
  }
}

void draw_frame(Screen& screen, int x, int y, int colour, int width, int height) {
  for (int r = y; r <= y + height; ++r) {
    draw_point(screen, x, r, colour);
    draw_point(screen, x + width, r, colour);
  }
  for (int c = x; c <= x + width; ++c) {
    draw_point(screen, c, y, colour);
    draw_point(screen, c, y + height, colour);
  }
}

void draw_line(Screen& screen, int x1, int y1, int x2, int y2, int colour) {
  const int dx = std::abs(x2 - x1);
  const int dy = std::abs(y2 - y1);
  if (dy < dx) {
    if (x2 < x1) {
      std::swap(x1, x2);
      std::swap(y1, y2);
    }
    // Taken after the swap, since the swap can reverse the direction of y.
    const int step = y2 > y1 ? 1 : -1;
    // From (0,0) to (4,2) the error runs 0, -4, 0, -4, 0, giving y = 0, 1, 1, 2, 2.
    int error = 2 * dy - dx;
    int y = y1;
    draw_point(screen, x1, y, colour);
    for (int x = x1 + 1; x <= x2; ++x) {
      if (error < 0) {
        error += 2 * dy;
      } else {
        y += step;
        error += 2 * (dy - dx);
      }
      draw_point(screen, x, y, colour);
    }
  } else {
    // Equal extents come here too; a single point draws once and skips the loop.
    if (y2 < y1) {
      std::swap(x1, x2);
      std::swap(y1, y2);
    }
    const int step = x2 > x1 ? 1 : -1;
    int error = 2 * dx - dy;
    int x = x1;
    draw_point(screen, x, y1, colour);
    for (int y = y1 + 1; y <= y2; ++y) {
      if (error < 0) {
        error += 2 * dx;
      } else {
        x += step;
        error += 2 * (dx - dy);
      }
      draw_point(screen, x, y, colour);
    }
  }
}

void draw_text(Screen& screen, int colour, int x, int y, const char* text, int divisor) {
  for (const char* p = text; *p != '\0'; ++p) {
    // Unsigned, so that bytes above 127 fail the size test instead of indexing negatively; they
    // still advance the pen.
    const auto code = static_cast<unsigned char>(*p);
    if (code < label_font.size()) {
      const Glyph& glyph = label_font[code];
      for (int j = 0; j < glyph_rows; j += divisor) {
        // Rows are skipped but columns merge: with divisor 2, columns 0 and 1 share a pixel, lit
        // if either bit is set.
        for (int k = 0; k < glyph_columns; ++k) {
          if ((glyph[j] & glyph_column_bit(k)) != 0) {
            draw_point(screen, x + k / divisor, y + j / divisor, colour);
          }
        }
      }
    }
    x += 15 / divisor;
  }
}

}  // namespace kelvane
