/*
 * Saves the screen as a PNG file, reads it back and compares size, pixel values and palette with
 * the frame buffer. The palette needs a conversion, since the screen holds 6-bit components and
 * the picture 8-bit ones. The remaining test expects false for paths that cannot be written.
 */
#include "display/draw.h"
#include "display_fixture.h"
#include "support/png_reader.h"

using namespace kelvane;

namespace {

class ScreenPictureTest : public DisplayTest {};

TEST_F(ScreenPictureTest, PictureReadsBackAsTheScreen) {
  write_choice("projectr.typ", "20 10");  // a corrected palette, to see it carried over
  start('S');
  // Puts all 256 values on the screen: bars from 200 on wrap to row 0 but start at column 200,
  // clear of the earlier bar there, which ends at column 63.
  for (int i = 0; i < 256; ++i) draw_box(screen(), i, i, i % 200, 64, 1);
  draw_text(screen(), 4, 10, 10, "Point Violated Isopleths", 2);
  TempDir dir;
  const std::string path = dir.file("screen.png");
  ASSERT_TRUE(save_screen_picture(screen(), path));

  IndexedPicture picture;
  ASSERT_TRUE(read_indexed_png(path, picture));
  const FrameBuffer& screen = frame_buffer();
  EXPECT_EQ(picture.width, 320);
  EXPECT_EQ(picture.height, 200);
  EXPECT_EQ(picture.pixels, screen.pixels);
  for (size_t i = 0; i < 768; ++i) {
    const int v = screen.palette[i];
    // Repeating the top bits at the bottom makes 63 become 252 + 3 = 255 instead of 252.
    EXPECT_EQ(picture.palette[i], (v << 2) | (v >> 4)) << i;
  }
  EXPECT_EQ(picture.palette[0], 20);  // loaded 5: the corrected black
}

TEST_F(ScreenPictureTest, SixteenColourScreenKeepsItsPixelValues) {
  start('E');
  // Colour 21 is 16 + 5, and a 16-colour screen keeps the low four bits, 5.
  draw_box(screen(), 21, 0, 0, 10, 10);
  TempDir dir;
  ASSERT_TRUE(save_screen_picture(screen(), dir.file("e.png")));
  IndexedPicture picture;
  ASSERT_TRUE(read_indexed_png(dir.file("e.png"), picture));
  EXPECT_EQ(picture.pixels[0], 5);
  EXPECT_EQ(picture.palette[5 * 3], 255);
}

TEST_F(ScreenPictureTest, UnwritablePathFails) {
  start('X');
  TempDir dir;
  EXPECT_FALSE(save_screen_picture(screen(), dir.file("no/such/dir/screen.png")));
  EXPECT_FALSE(save_screen_picture(screen(), dir.path().string()));  // a directory
}

}  // namespace
