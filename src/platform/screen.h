// The in-memory screen that stands in for the display adapter: a frame of
// 8-bit pixel values of the mode's size, a 256-entry palette of 6-bit
// components, a current drawing colour and a current position. Every drawing
// operation of the program ends here, so the screen can be inspected pixel by
// pixel; the live window (window.h) only shows what this frame holds.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace kelvane {

struct FrameBuffer {
  bool graphics = false;        // a graphics mode is set (false: text mode)
  int width = 0;                // pixels per row of the last graphics mode set
  int height = 0;               // rows of the last graphics mode set
  uint8_t pixel_mask = 0xFF;    // 0x0F in the 16-colour modes: only the low four bits reach a pixel
  std::vector<uint8_t> pixels;  // width * height pixel values, row-major from the top left
  std::array<uint8_t, 768> palette{};  // red, green, blue of entries 0..255, each 0..63
  int colour = 0;                      // current drawing colour, as passed
  int pen_x = 0;                       // current position
  int pen_y = 0;
  uint64_t changes = 0;  // grows with every change of pixels, palette or mode
};

class Screen {
 public:
  const FrameBuffer& frame() const { return frame_; }

  // Sets a graphics mode of width x height pixels with 16 or 256 colours:
  // the frame is resized and cleared to pixel value 0, the whole frame is
  // the drawing area. The palette is kept.
  void set_graphics_mode(int width, int height, int colours);

  // Sets the text mode. The frame keeps its size and contents (they are no
  // longer shown).
  void set_text_mode();

  // Later plots and spans use colour; in the 16-colour modes the pixel value
  // is colour mod 16.
  void set_colour(int colour) { frame_.colour = colour; }

  // Sets pixel (x, y) to the current colour. Positions outside the frame are
  // ignored (callers clip before they plot).
  void plot_point(int x, int y);

  void move_to(int x, int y);

  // Draws the horizontal span from the current position to (x, y), both ends
  // included, in the current colour; the current position becomes (x, y).
  // This adapter draws spans only: y must equal the current row, otherwise
  // nothing is drawn. Columns outside the frame are dropped.
  void line_to(int x, int y);

  // Loads count palette entries from first on, 3 bytes each (6-bit red,
  // green, blue; higher bits are dropped).
  void load_palette(int first, int count, const uint8_t* rgb);

  // Pixel value at (x, y); 0 outside the frame.
  uint8_t pixel(int x, int y) const;

 private:
  bool inside(int x, int y) const;
  uint8_t pixel_value() const;

  FrameBuffer frame_;
};

}  // namespace kelvane
