#include "platform/screen.h"

#include <gtest/gtest.h>

using namespace kelvane;

namespace {

TEST(Screen, ModeSetClearsAndSpansAreHorizontal) {
  screen_set_graphics_mode(8, 4, 256);
  screen_set_colour(9);
  screen_move_to(6, 1);
  screen_line_to(1, 1);  // a span drawn right to left
  screen_move_to(-3, 2);
  screen_line_to(20, 2);  // cut to the frame
  screen_move_to(0, 3);
  screen_line_to(5, 0);  // not a span: nothing
  const char* expected[4] = {"........", ".######.", "########", "........"};
  for (int y = 0; y < 4; ++y) {
    std::string row;
    for (int x = 0; x < 8; ++x) row += screen_pixel(x, y) == 9 ? '#' : '.';
    EXPECT_EQ(row, expected[y]) << y;
  }
  EXPECT_EQ(frame_buffer().pen_x, 5);
  EXPECT_EQ(frame_buffer().pen_y, 0);

  screen_set_graphics_mode(8, 4, 16);
  EXPECT_EQ(screen_pixel(2, 1), 0);
  screen_set_colour(0x5A);
  screen_plot_point(2, 1);
  screen_plot_point(8, 1);  // outside: ignored
  EXPECT_EQ(screen_pixel(2, 1), 0x0A);

  screen_set_text_mode();
  EXPECT_FALSE(frame_buffer().graphics);
  EXPECT_EQ(screen_pixel(2, 1), 0x0A);  // kept, only not shown
}

TEST(Screen, PaletteHoldsSixBitComponents) {
  uint8_t rgb[6] = {63, 64, 255, 1, 2, 3};
  screen_load_palette(254, 2, rgb);
  EXPECT_EQ(frame_buffer().palette[254 * 3], 63);
  EXPECT_EQ(frame_buffer().palette[254 * 3 + 1], 0);
  EXPECT_EQ(frame_buffer().palette[254 * 3 + 2], 63);
  EXPECT_EQ(frame_buffer().palette[255 * 3 + 2], 3);
}

}  // namespace
