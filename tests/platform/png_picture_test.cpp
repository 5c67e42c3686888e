/*
 * Writes an indexed picture to a PNG file, reads it back into a fresh object and compares the two;
 * bad input must give a false return.
 */
#include "platform/png_picture.h"

#include <gtest/gtest.h>

#include "support/png_reader.h"
#include "support/temp_dir.h"

using namespace kelvane;

namespace {

TEST(PngPicture, RoundTripKeepsIndicesAndPalette) {
  IndexedPicture picture;
  picture.width = 17;
  picture.height = 5;
  for (int i = 0; i < 17 * 5; ++i) picture.pixels.push_back(static_cast<uint8_t>(i * 3));
  // 256 is no multiple of 3, so the repeating bytes still give 256 different colours: colour 0 is
  // 255, 254, 253 and colour 85 is 0, 255, 254.
  for (int i = 0; i < 768; ++i) picture.palette[i] = static_cast<uint8_t>(255 - i % 256);
  TempDir dir;
  ASSERT_TRUE(write_indexed_png(dir.file("p.png"), picture));
  IndexedPicture back;
  ASSERT_TRUE(read_indexed_png(dir.file("p.png"), back));
  EXPECT_EQ(back.width, 17);
  EXPECT_EQ(back.height, 5);
  EXPECT_EQ(back.pixels, picture.pixels);
  EXPECT_EQ(back.palette, picture.palette);
}

TEST(PngPicture, FailuresLeaveNothingBehind) {
  TempDir dir;
  IndexedPicture empty;
  EXPECT_FALSE(write_indexed_png(dir.file("empty.png"), empty));
  EXPECT_FALSE(file_exists(dir.file("empty.png")));
  IndexedPicture back;
  EXPECT_FALSE(read_indexed_png(dir.file("missing.png"), back));
  write_file(dir.file("junk.png"), "not a picture at all");
  EXPECT_FALSE(read_indexed_png(dir.file("junk.png"), back));
}

}  // namespace
