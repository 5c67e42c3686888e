/*
 * Draws on the in-memory screen and reads pixels, pen and palette back. Calls build on state left
 * by earlier ones: the mode sets size and colour count, then line_to uses the current colour and
 * pen position.
 */
#include "platform/screen.h"

#include <gtest/gtest.h>

using namespace kelvane;

namespace {

TEST(Screen, ModeSetClearsAndSpansAreHorizontal) {
  Screen screen;
  screen.set_graphics_mode(8, 4, 256);
  screen.set_colour(9);
  screen.move_to(6, 1);
  screen.line_to(1, 1);  // a span drawn right to left
  screen.move_to(-3, 2);
  screen.line_to(20, 2);  // cut to the frame
  screen.move_to(0, 3);
  screen.line_to(5, 0);  // not a span: nothing
  const char* expected[4] = {"........", ".######.", "########", "........"};
  for (int y = 0; y < 4; ++y) {
    std::string row;
    for (int x = 0; x < 8; ++x) row += screen.pixel(x, y) == 9 ? '#' : '.';
    EXPECT_EQ(row, expected[y]) << y;
  }
  // The slanted line drew nothing but still moved the pen to its end.
  EXPECT_EQ(screen.frame().pen_x, 5);
  EXPECT_EQ(screen.frame().pen_y, 0);

  screen.set_graphics_mode(8, 4, 16);
  EXPECT_EQ(screen.pixel(2, 1), 0);
  // With 16 colours only the low four bits are stored, so 0x5A reads back as 0x0A.
  screen.set_colour(0x5A);
  screen.plot_point(2, 1);
  screen.plot_point(8, 1);  // outside: ignored
  EXPECT_EQ(screen.pixel(2, 1), 0x0A);

  screen.set_text_mode();
  EXPECT_FALSE(screen.frame().graphics);
  EXPECT_EQ(screen.pixel(2, 1), 0x0A);  // kept, only not shown
}

TEST(Screen, PaletteHoldsSixBitComponents) {
  Screen screen;
  uint8_t rgb[6] = {63, 64, 255, 1, 2, 3};
  screen.load_palette(254, 2, rgb);
  EXPECT_EQ(screen.frame().palette[254 * 3], 63);
  // Components are masked to six bits, not clamped: 64 becomes 0, while 255 becomes 63.
  EXPECT_EQ(screen.frame().palette[254 * 3 + 1], 0);
  EXPECT_EQ(screen.frame().palette[254 * 3 + 2], 63);
  EXPECT_EQ(screen.frame().palette[255 * 3 + 2], 3);
}

}  // namespace
