#include "display/palette.h"

#include "display_fixture.h"

using namespace kelvane;

namespace {

// The 6-bit values loaded for the base colours without correction.
constexpr uint8_t loaded_base[16][3] = {
    {0, 0, 0},    {11, 11, 11}, {32, 32, 32}, {47, 47, 47}, {63, 63, 63}, {63, 0, 0},
    {63, 32, 0},  {47, 47, 0},  {0, 63, 0},   {0, 47, 47},  {10, 10, 63}, {32, 0, 63},
    {23, 20, 16}, {24, 7, 3},   {0, 5, 15},   {26, 22, 18},
};

// A palette whose every component is c.
Palette grey(uint8_t c) {
  Palette p;
  p.fill(c);
  return p;
}

TEST(Palette, WithoutCorrectionComponentsAreDividedByFour) {
  const Palette loaded = loaded_palette(build_palette(), 0, 10);
  for (int i = 0; i < 16; ++i)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(loaded[i * 3 + c], loaded_base[i][c]) << i;
  EXPECT_EQ(loaded[16 * 3], 4);  // the grey ramp: 16 .. 255 as 4 .. 63
  EXPECT_EQ(loaded[255 * 3 + 2], 63);
  EXPECT_EQ(loaded_palette(build_palette(), 128, 0), loaded);  // 128 is out of range too
  EXPECT_EQ(loaded_palette(build_palette(), -5, 0), loaded);
}

TEST(Palette, ProjectorCorrection) {
  struct Case {
    int low, cut, component, loaded;
  };
  const Case cases[] = {
      {20, 10, 0, 5},
      {20, 10, 16, 8},
      {20, 10, 46, 15},
      {20, 10, 128, 33},
      {20, 10, 191, 47},
      {20, 10, 255, 61},
      {1, 3, 255, 63},       // single-precision S puts 255 * S
                             // + 1 just above 252
      {127, 0, 0, 31},       // the top of the range still corrects
      {100, -200, 255, 63},  // corrected components beyond 63 are clamped
  };
  for (const Case& c : cases) {
    EXPECT_EQ(loaded_palette(grey(static_cast<uint8_t>(c.component)), c.low, c.cut)[0], c.loaded)
        << c.low << "/" << c.cut << " of " << c.component;
  }
}

class PaletteLoadTest : public DisplayTest {};

TEST_F(PaletteLoadTest, ProjectorFileCorrectsTheLoadedPalette) {
  write_choice("projectr.typ", "20 10\n");
  start('X');
  const FrameBuffer& screen = frame_buffer();
  EXPECT_EQ(screen.palette[0], 5);            // black
  EXPECT_EQ(screen.palette[4 * 3], 61);       // white
  EXPECT_EQ(screen.palette[14 * 3 + 2], 18);  // blue 60 of the dark navy
}

TEST_F(PaletteLoadTest, MalformedProjectorFileLeavesCorrectionOff) {
  for (const char* contents : {"20", "x 10", "", "0 10", "128 0"}) {
    fresh_display();
    write_choice("projectr.typ", contents);
    start('X');
    EXPECT_EQ(frame_buffer().palette[4 * 3], 63) << '"' << contents << '"';
    EXPECT_EQ(frame_buffer().palette[0], 0) << '"' << contents << '"';
  }
}

}  // namespace
