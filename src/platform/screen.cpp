/*
 * Keeps the frame that drawing calls modify and readers get through frame(). Plots and spans clip
 * to the frame and store the masked current colour. Changes to pixels, palette or mode raise the
 * changes counter, which tells a viewer that its copy is stale; moving the pen or choosing a
 * colour does not.
 */
#include "platform/screen.h"

#include <algorithm>

namespace kelvane {

bool Screen::inside(int x, int y) const {
  return x >= 0 && y >= 0 && x < frame_.width && y < frame_.height;
}

uint8_t Screen::pixel_value() const {
  return static_cast<uint8_t>(frame_.colour) & frame_.pixel_mask;
}

void Screen::set_graphics_mode(int width, int height, int colours) {
  frame_.graphics = true;
  frame_.width = width;
  frame_.height = height;
  frame_.pixel_mask = colours <= 16 ? 0x0F : 0xFF;
  frame_.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  frame_.pen_x = 0;
  frame_.pen_y = 0;
  ++frame_.changes;
}

void Screen::set_text_mode() {
  frame_.graphics = false;
  ++frame_.changes;
}

void Screen::plot_point(int x, int y) {
  if (!inside(x, y)) return;
  frame_.pixels[static_cast<size_t>(y) * frame_.width + x] = pixel_value();
  ++frame_.changes;
}

void Screen::move_to(int x, int y) {
  frame_.pen_x = x;
  frame_.pen_y = y;
}

void Screen::line_to(int x, int y) {
  const int row = frame_.pen_y;
  // Puts the ends in order and clips them: in a 320-wide frame, a span from 310 to 400 fills
  // 310..319. One wholly outside ends up with from > to.
  const int from = std::max(std::min(frame_.pen_x, x), 0);
  const int to = std::min(std::max(frame_.pen_x, x), frame_.width - 1);
  frame_.pen_x = x;
  frame_.pen_y = y;
  if (y != row || row < 0 || row >= frame_.height || from > to) return;
  uint8_t* first = &frame_.pixels[static_cast<size_t>(row) * frame_.width];
  std::fill(first + from, first + to + 1, pixel_value());
  ++frame_.changes;
}

void Screen::load_palette(int first, int count, const uint8_t* rgb) {
  // Entries past 255 are dropped; first must not be negative.
  for (int i = 0; i < count && first + i < 256; ++i) {
    for (int c = 0; c < 3; ++c) {
      frame_.palette[static_cast<size_t>(first + i) * 3 + c] = rgb[i * 3 + c] & 0x3F;
    }
  }
  ++frame_.changes;
}

uint8_t Screen::pixel(int x, int y) const {
  return inside(x, y) ? frame_.pixels[static_cast<size_t>(y) * frame_.width + x] : 0;
}

}  // namespace kelvane
