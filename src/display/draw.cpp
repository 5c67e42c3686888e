#include "display/draw.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "display/display.h"
#include "display/label_font.h"
#include "platform/screen.h"

namespace kelvane {

void draw_point(int x, int y, int colour) {
  if (colour < 0 || colour > 255) return;
  if (x < 0 || y < 0 || x >= screen_width() || y >= screen_height()) return;
  screen_set_colour(colour);
  screen_plot_point(x, y);
}

void draw_box(int colour, int x, int y, int width, int height) {
  if (width <= 0 || height <= 0) return;
  const int left = std::max(x, 0);
  const int right = std::min(x + width - 1, screen_width() - 1);
  const int top = std::max(y, 0);
  const int bottom = std::min(y + height - 1, screen_height() - 1);
  if (left > right || top > bottom) return;
  screen_set_colour(colour);
  for (int row = top; row <= bottom; ++row) {
    screen_move_to(left, row);
    screen_line_to(right, row);
  }
}

void draw_frame(int x, int y, int colour, int width, int height) {
  for (int r = y; r <= y + height; ++r) {
    draw_point(x, r, colour);
    draw_point(x + width, r, colour);
  }
  for (int c = x; c <= x + width; ++c) {
    draw_point(c, y, colour);
    draw_point(c, y + height, colour);
  }
}

void draw_line(int x1, int y1, int x2, int y2, int colour) {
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
    draw_point(x1, y, colour);
    for (int x = x1 + 1; x <= x2; ++x) {
      if (error < 0) {
        error += 2 * dy;
      } else {
        y += step;
        error += 2 * (dy - dx);
      }
      draw_point(x, y, colour);
    }
  } else {
    if (y2 < y1) {
      std::swap(x1, x2);
      std::swap(y1, y2);
    }
    const int step = x2 > x1 ? 1 : -1;
    int error = 2 * dx - dy;
    int x = x1;
    draw_point(x, y1, colour);
    for (int y = y1 + 1; y <= y2; ++y) {
      if (error < 0) {
        error += 2 * dx;
      } else {
        x += step;
        error += 2 * (dx - dy);
      }
      draw_point(x, y, colour);
    }
  }
}

void draw_text(int colour, int x, int y, const char* text, int divisor) {
  for (const char* p = text; *p != '\0'; ++p) {
    const auto code = static_cast<unsigned char>(*p);
    if (code < label_font.size()) {
      const Glyph& glyph = label_font[code];
      for (int j = 0; j < glyph_rows; j += divisor) {
        for (int k = 0; k < glyph_columns; ++k) {
          if ((glyph[j] & glyph_column_bit(k)) != 0) {
            draw_point(x + k / divisor, y + j / divisor, colour);
          }
        }
      }
    }
    x += 15 / divisor;
  }
}

}  // namespace kelvane
