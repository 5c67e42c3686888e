/*
 * Checks points, boxes, frames, lines and text by reading pixels back from an off-screen frame
 * buffer. The main fixture starts each test on a new 640 x 480 screen cleared to 0, so the pixels
 * that differ from 0 are exactly what the drawing calls set. Several tests wipe the screen between
 * steps with a full-size box of colour 0, and so depend on the box drawing being right. The
 * sixteen-colour test picks its own screen types instead.
 */
#include "display/draw.h"

#include <algorithm>

#include "display/label_font.h"
#include "display_fixture.h"

using namespace kelvane;

namespace {

class DrawTest : public DisplayTest {
 protected:
  void SetUp() override {
    // The base set-up must come first, since it creates the display that start uses.
    DisplayTest::SetUp();
    start('X');  // 640 x 480 x 256, cleared to 0
  }
};

std::vector<Pixel> sorted(std::vector<Pixel> pixels) {
  // Orders by row, then column, as the screen scans do. The expected list of a rising line runs by
  // column and would not match without this.
  std::sort(pixels.begin(), pixels.end(), [](const Pixel& a, const Pixel& b) {
    return a.second != b.second ? a.second < b.second : a.first < b.first;
  });
  return pixels;
}

TEST_F(DrawTest, PointClipsToScreenAndColourRange) {
  draw_point(screen(), 10, 10, 256);
  // Cut to eight bits, -1 would appear as 255. The points after it each lie one step outside the
  // screen.
  draw_point(screen(), 10, 10, -1);
  draw_point(screen(), 640, 0, 9);
  draw_point(screen(), 0, -1, 9);
  draw_point(screen(), -1, 0, 9);
  draw_point(screen(), 0, 480, 9);
  EXPECT_TRUE(pixels_not(0).empty());
  draw_point(screen(), 639, 479, 255);
  draw_point(screen(), 0, 0, 1);
  EXPECT_EQ(pixels_not(0), (std::vector<Pixel>{{0, 0}, {639, 479}}));
  EXPECT_EQ(screen_pixel(639, 479), 255);
}

TEST_F(DrawTest, BoxIsCutToTheScreen) {
  // Ten pixels from -5 cover -5 to 4, which leaves columns and rows 0 to 4.
  draw_box(screen(), 6, -5, -5, 10, 10);
  std::vector<Pixel> square;
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) square.emplace_back(x, y);
  EXPECT_EQ(pixels_not(0), square);
}

TEST_F(DrawTest, BoxReachesLastRowAndColumn) {
  draw_box(screen(), 7, 630, 470, 20, 20);  // past the bottom and right edges
  // Columns 630 to 639 and rows 470 to 479 remain of the 20 x 20 box, 10 * 10 = 100 pixels.
  EXPECT_EQ(pixels_of(7).size(), 100u);
  EXPECT_EQ(screen_pixel(639, 479), 7);
  EXPECT_EQ(screen_pixel(630, 470), 7);
  EXPECT_EQ(screen_pixel(629, 470), 0);

  draw_box(screen(), 15, 0, 0, 640, 480);
  EXPECT_TRUE(pixels_not(15).empty());
}

TEST_F(DrawTest, EmptyOrOffScreenBoxDrawsNothing) {
  draw_box(screen(), 3, 10, 10, 0, 5);
  draw_box(screen(), 3, 10, 10, 5, 0);
  draw_box(screen(), 3, 10, 10, -4, 5);
  draw_box(screen(), 3, 640, 0, 5, 5);
  // This box covers -10 to -1 and ends just short of the screen, as the one before it starts just
  // past the right edge.
  draw_box(screen(), 3, -10, -10, 10, 10);
  EXPECT_TRUE(pixels_not(0).empty());
}

TEST_F(DrawTest, FrameIsOnePixelLargerThanItsSize) {
  // The far edges lie at 2 + 5 = 7 and 4 + 5 = 9, so a size of 5 gives sides of six pixels.
  draw_frame(screen(), 2, 4, 7, 5, 5);
  std::vector<Pixel> outline;
  for (int y = 4; y <= 9; ++y)
    for (int x = 2; x <= 7; ++x)
      if (x == 2 || x == 7 || y == 4 || y == 9) outline.emplace_back(x, y);
  EXPECT_EQ(pixels_not(0), outline);
}

TEST_F(DrawTest, FrameWithNegativeSizeDrawsOnlyTheOtherEdges) {
  // Width 3 fills columns 10 to 13 on both rows. The vertical edges would run from row 10 to row
  // 8, an empty range.
  draw_frame(screen(), 10, 10, 5, 3, -2);  // only the two horizontal edges: rows 10 and 8
  EXPECT_EQ(pixels_not(0),
            (std::vector<Pixel>{
                {10, 8}, {11, 8}, {12, 8}, {13, 8}, {10, 10}, {11, 10}, {12, 10}, {13, 10}}));
  draw_box(screen(), 0, 0, 0, 640, 480);
  draw_frame(screen(), 10, 10, 5, -2, 1);  // only the two vertical edges: columns 10 and 8
  EXPECT_EQ(pixels_not(0), (std::vector<Pixel>{{8, 10}, {10, 10}, {8, 11}, {10, 11}}));
  draw_box(screen(), 0, 0, 0, 640, 480);
  draw_frame(screen(), 10, 10, 5, -2, -2);
  EXPECT_TRUE(pixels_not(0).empty());
}

TEST_F(DrawTest, FrameIsClippedPixelByPixel) {
  // The far edges fall at -2 + 5 = 3, while the near ones at -2 are off the screen.
  draw_frame(screen(), -2, -2, 7, 5, 5);
  // Visible: the right edge (column 3, rows 0..3) and the bottom edge (row 3).
  EXPECT_EQ(pixels_not(0),
            (std::vector<Pixel>{{3, 0}, {3, 1}, {3, 2}, {0, 3}, {1, 3}, {2, 3}, {3, 3}}));
}

// End points and the pixels expected between them, listed in any order because both sides are
// sorted before they are compared.
struct LineCase {
  int x1, y1, x2, y2;
  std::vector<Pixel> pixels;
};

TEST_F(DrawTest, LineSetsExactlyTheBresenhamPixels) {
  // The first four cases are two lines, each drawn from both ends. From (0, 0) to (4, 2) the exact
  // height at column 1 is 0.5, a tie that goes to row 1, and the reversed line must choose the
  // same pixel.
  const LineCase cases[] = {
      {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
      {4, 2, 0, 0, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
      {0, 0, 2, 4, {{0, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}}},
      {2, 4, 0, 0, {{0, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}}},
      {10, 13, 13, 10, {{10, 13}, {11, 12}, {12, 11}, {13, 10}}},
      {5, 5, 5, 5, {{5, 5}}},
      {3, 7, 0, 7, {{0, 7}, {1, 7}, {2, 7}, {3, 7}}},
  };
  for (const LineCase& c : cases) {
    draw_box(screen(), 0, 0, 0, 640, 480);
    draw_line(screen(), c.x1, c.y1, c.x2, c.y2, 9);
    EXPECT_EQ(sorted(pixels_of(9)), sorted(c.pixels))
        << "(" << c.x1 << "," << c.y1 << ")-(" << c.x2 << "," << c.y2 << ")";
  }
}

TEST_F(DrawTest, LineToAboveTheScreenKeepsItsVisiblePart) {
  draw_line(screen(), 0, 0, 3, -3, 9);  // the diagonal: only (0, 0) is on the screen
  EXPECT_EQ(pixels_not(0), (std::vector<Pixel>{{0, 0}}));
  draw_line(screen(), -2, 2, 2, 2, 9);
  EXPECT_EQ(pixels_of(9).size(), 4u);  // (0,0) and columns 0..2 of row 2
}

TEST_F(DrawTest, CapitalAAtDivisorTwo) {
  // Halving the 10 x 25 glyph gives a cell of 5 columns and 13 rows, the odd last row counting as
  // one. The pattern below has 22 set pixels, the total checked at the end.
  draw_text(screen(), 4, 20, 30, "A", 2);
  const char* expected[13] = {"..#..", ".#.#.", "#...#", "#...#", "#...#", "#####", "#...#",
                              "#...#", "#...#", "#...#", ".....", ".....", "....."};
  for (int row = 0; row < 13; ++row) {
    std::string seen;
    for (int col = 0; col < 5; ++col) seen += screen_pixel(20 + col, 30 + row) == 4 ? '#' : '.';
    EXPECT_EQ(seen, expected[row]) << "row " << row;
  }
  EXPECT_EQ(pixels_not(0).size(), 22u);  // nothing outside the 5-pixel-wide cell
}

TEST_F(DrawTest, CapitalAAtDivisorOneIsTheGlyphItself) {
  draw_text(screen(), 4, 0, 0, "A", 1);
  for (int j = 0; j < glyph_rows; ++j) {
    // Each glyph row is rebuilt as a bit word from the screen, so it can be compared directly with
    // the font table.
    uint16_t word = 0;
    for (int k = 0; k < glyph_columns; ++k)
      if (screen_pixel(k, j) == 4) word |= glyph_column_bit(k);
    EXPECT_EQ(word, label_font['A'][j]) << "row " << j;
  }
}

TEST_F(DrawTest, TextAdvancesFifteenDivDivisorPerCharacter) {
  // Spaces and underscores advance without drawing.
  draw_text(screen(), 4, 10, 40, "  __ A", 2);
  // The reference letter stands 20 rows lower, so row 60 separates the two. Five characters come
  // before the first letter, each 15 / 2 = 7 pixels wide in whole numbers, which puts it 35 pixels
  // to the right.
  draw_text(screen(), 4, 10, 60, "A", 2);
  std::vector<Pixel> first;
  std::vector<Pixel> second;
  for (const Pixel& p : pixels_of(4)) (p.second < 60 ? first : second).push_back(p);
  ASSERT_EQ(first.size(), second.size());
  // Pairing by index works because both lists are in row-major order and hold the same shape.
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i].first, second[i].first + 5 * 7);
    EXPECT_EQ(first[i].second + 20, second[i].second);
  }

  // The 24 characters of the legend text take 168 pixels: an "A" after it
  // lands where an "A" drawn alone 168 pixels further right does.
  draw_box(screen(), 0, 0, 0, 640, 480);
  draw_text(screen(), 4, 12, 2, "Point Violated IsoplethsA", 2);
  std::vector<Pixel> after;
  for (const Pixel& p : pixels_of(4))
    if (p.first >= 12 + 168) after.push_back(p);
  draw_box(screen(), 0, 0, 0, 640, 480);
  draw_text(screen(), 4, 12 + 168, 2, "A", 2);
  EXPECT_EQ(after, pixels_of(4));

  draw_box(screen(), 0, 0, 0, 640, 480);
  draw_text(screen(), 4, 0, 0, "AA", 1);
  // The top row of the letter sets glyph columns 4 and 5, so column 4 is drawn and column 3 is
  // not.
  EXPECT_EQ(screen_pixel(15 + 4, 0), 4);  // the second apex, 15 pixels on
  EXPECT_EQ(screen_pixel(15 + 3, 0), 0);
}

TEST_F(DrawTest, TextIsClippedAtTheScreenEdge) {
  draw_text(screen(), 4, 637, 0, "A", 2);  // columns 637..641: the three left ones show
  // A pixel wrapped round to the left edge would fail here. The apex is in cell column 2, at 637 +
  // 2 = 639, the last visible column.
  for (const Pixel& p : pixels_not(0)) EXPECT_GE(p.first, 637);
  EXPECT_EQ(screen_pixel(639, 0), 4);  // the apex
}

class SixteenColourTest : public DisplayTest {};

TEST_F(SixteenColourTest, OnlyTheLowFourBitsReachTheScreen) {
  start('V');
  EXPECT_EQ(display().screen_width(), 640);
  EXPECT_EQ(display().screen_height(), 480);
  // 21 is 16 + 5, so its low four bits leave 5.
  draw_point(screen(), 3, 3, 21);
  draw_box(screen(), 21, 10, 10, 2, 1);
  EXPECT_EQ(screen_pixel(3, 3), 5);  // palette entry 5: red
  EXPECT_EQ(screen_pixel(11, 10), 5);
  // Each palette entry takes three values, so entry 5 starts at index 15.
  EXPECT_EQ(frame_buffer().palette[5 * 3], 63);
  EXPECT_EQ(frame_buffer().palette[5 * 3 + 1], 0);

  // A new display is needed to start with another type, on which the same colour keeps its full
  // value.
  fresh_display();
  start('X');
  draw_point(screen(), 3, 3, 21);
  EXPECT_EQ(screen_pixel(3, 3), 21);
}

}  // namespace
