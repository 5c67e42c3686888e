#include "platform/screen.h"

#include <algorithm>

namespace kelvane {

namespace {

FrameBuffer screen;

bool inside(int x, int y) {
  return x >= 0 && y >= 0 && x < screen.width && y < screen.height;
}

uint8_t pixel_value() {
  return static_cast<uint8_t>(screen.colour) & screen.pixel_mask;
}

}  // namespace

const FrameBuffer& frame_buffer() {
  return screen;
}

void screen_set_graphics_mode(int width, int height, int colours) {
  screen.graphics = true;
  screen.width = width;
  screen.height = height;
  screen.pixel_mask = colours <= 16 ? 0x0F : 0xFF;
  screen.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  screen.pen_x = 0;
  screen.pen_y = 0;
  ++screen.changes;
}

void screen_set_text_mode() {
  screen.graphics = false;
  ++screen.changes;
}

void screen_set_colour(int colour) {
  screen.colour = colour;
}

void screen_plot_point(int x, int y) {
  if (!inside(x, y)) return;
  screen.pixels[static_cast<size_t>(y) * screen.width + x] = pixel_value();
  ++screen.changes;
}

void screen_move_to(int x, int y) {
  screen.pen_x = x;
  screen.pen_y = y;
}

void screen_line_to(int x, int y) {
  const int row = screen.pen_y;
  const int from = std::max(std::min(screen.pen_x, x), 0);
  const int to = std::min(std::max(screen.pen_x, x), screen.width - 1);
  screen.pen_x = x;
  screen.pen_y = y;
  if (y != row || row < 0 || row >= screen.height || from > to) return;
  uint8_t* first = &screen.pixels[static_cast<size_t>(row) * screen.width];
  std::fill(first + from, first + to + 1, pixel_value());
  ++screen.changes;
}

void screen_load_palette(int first, int count, const uint8_t* rgb) {
  for (int i = 0; i < count && first + i < 256; ++i) {
    for (int c = 0; c < 3; ++c) {
      screen.palette[static_cast<size_t>(first + i) * 3 + c] = rgb[i * 3 + c] & 0x3F;
    }
  }
  ++screen.changes;
}

uint8_t screen_pixel(int x, int y) {
  return inside(x, y) ? screen.pixels[static_cast<size_t>(y) * screen.width + x] : 0;
}

}  // namespace kelvane
