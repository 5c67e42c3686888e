/*
 * Draws the pieces of the progress screen one at a time and reads single pixels, or the set of
 * pixels with a given value, back from the frame buffer. The fixture starts type 'X' and paints
 * the whole screen in the background colour, so whatever differs from that colour was left by the
 * draw under test. The layout test passes its transform through setup_screen_scale before it draws
 * or maps a corner with it. Several expectations rest on one figure: a marker is a 6 by 6 outline,
 * which is 4 * 6 - 4 = 20 pixels.
 */
#include "display/progress_screen.h"

#include <cmath>

#include "display/draw.h"
#include "display_fixture.h"

using namespace kelvane;

namespace {

// The middle values are derived from the bounds and must change with them: (50 + 45) / 2 = 47.5,
// (-120 - 118) / 2 = -119 and (200 + 1000) / 2 = 600, with the cosine taken at that middle
// latitude. The width and height match the mode the fixture starts.
ViewTransform relief_settings() {
  ViewTransform s;
  s.screen_width = 640;
  s.screen_height = 480;
  s.upper_left_lat = 50.0f;
  s.upper_left_lon = -120.0f;
  s.lower_right_lat = 45.0f;
  s.lower_right_lon = -118.0f;
  s.mid_lat = 47.5f;
  s.mid_lon = -119.0f;
  s.cos_mid_lat = static_cast<float>(std::cos(47.5f * degree_to_radian));
  s.min_z = 200.0f;
  s.max_z = 1000.0f;
  s.mid_z = 600.0f;
  s.z_scale = 0.16f;
  s.scale = 1.0f;
  return s;
}

class ProgressScreenTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    start('X');
    draw_box(screen(), background_colour, 0, 0, 640, 480);
  }
};

// Truncation differs from rounding down for negative values: -1.5 gives -1, not -2. Values beyond
// 16 bits stop at the ends of that range, and NaN gives the lower end.
TEST_F(ProgressScreenTest, ScreenCoordinatesAreTruncatedTowardZero) {
  EXPECT_EQ(screen_coordinate(2.9f), 2);
  EXPECT_EQ(screen_coordinate(-1.5f), -1);
  EXPECT_EQ(screen_coordinate(-0.5f), 0);
  EXPECT_EQ(screen_coordinate(1e9f), 32767);
  EXPECT_EQ(screen_coordinate(-1e9f), -32768);
  EXPECT_EQ(screen_coordinate(std::nanf("")), -32768);
}

TEST_F(ProgressScreenTest, InitialScreen) {
  ViewTransform s = relief_settings();
  setup_screen_scale(s);
  draw_initial_screen(screen(), s, 0);
  // The eight corners of the grid box are ends of its lines.
  for (float lat : {s.upper_left_lat, s.lower_right_lat}) {
    for (float lon : {s.upper_left_lon, s.lower_right_lon}) {
      for (float z : {s.min_z, s.max_z}) {
        const ScreenPoint p = map_to_screen(s, lat, lon, z);
        EXPECT_EQ(screen_pixel(screen_coordinate(p.x), screen_coordinate(p.y)), grid_box_colour);
      }
    }
  }
  // An upright runs between its top and bottom corner: the north-west one
  // passes through the middle of its span.
  const ScreenPoint top = map_to_screen(s, 50.0f, -120.0f, 1000.0f);
  const ScreenPoint bottom = map_to_screen(s, 50.0f, -120.0f, 200.0f);
  // Halving the two y values while keeping top.x works only because the corners differ in z alone
  // and an upright stays in one screen column.
  EXPECT_EQ(screen_pixel(screen_coordinate(top.x),
                         (screen_coordinate(top.y) + screen_coordinate(bottom.y)) / 2),
            grid_box_colour);
  EXPECT_EQ(screen_pixel(2, 4), violation_colour);
  EXPECT_EQ(screen_pixel(7, 9), violation_colour);
  EXPECT_EQ(screen_pixel(2, 19), extrapolation_colour);
  // One whole outline: a second marker, or one partly painted over, would change the count.
  EXPECT_EQ(pixels_of(extrapolation_colour).size(), 20u);
  EXPECT_FALSE(pixels_of(legend_text_colour).empty());
  // Only the five colours of the layout are on the screen.
  for (int value = 0; value < 256; ++value) {
    if (value == background_colour || value == grid_box_colour || value == violation_colour ||
        value == extrapolation_colour || value == legend_text_colour)
      continue;
    EXPECT_TRUE(pixels_of(value).empty()) << value;
  }
}

// The second entry's marker would start at row 19, so text confined to rows above 17 shows that
// its label is absent as well as its marker.
TEST_F(ProgressScreenTest, LegendWithBorderHasOneEntry) {
  draw_legend(screen(), 1);
  EXPECT_EQ(pixels_of(violation_colour).size(), 20u);
  EXPECT_TRUE(pixels_of(extrapolation_colour).empty());
  for (const Pixel& p : pixels_of(legend_text_colour)) EXPECT_LT(p.second, 17);  // first line only
}

// The order of the three banners matters, as nothing clears the screen between them: each must
// hide the one before by its own box. The first box fills columns 0 to 167 and rows 31 to 43; the
// last is larger, columns 0 to 174 and rows 29 to 43.
TEST_F(ProgressScreenTest, BannersCoverTheirBoxAndEachOther) {
  show_banner(screen(), Banner::processing_longitude);
  EXPECT_EQ(screen_pixel(0, 31), 10);
  EXPECT_EQ(screen_pixel(167, 43), 10);
  EXPECT_EQ(screen_pixel(168, 31), background_colour);
  EXPECT_EQ(screen_pixel(0, 44), background_colour);
  EXPECT_FALSE(pixels_of(4).empty());  // white text

  show_banner(screen(), Banner::saving_longitude);
  EXPECT_TRUE(pixels_of(10).empty());
  EXPECT_TRUE(pixels_of(4).empty());
  EXPECT_FALSE(pixels_of(0).empty());  // black text on cyan
  for (const Pixel& p : pixels_of(0)) {
    EXPECT_GE(p.second, 32);
    EXPECT_LE(p.second, 43);
  }

  show_banner(screen(), Banner::hit_any_key);
  EXPECT_EQ(screen_pixel(0, 29), 5);
  EXPECT_EQ(screen_pixel(174, 43), 5);
  EXPECT_EQ(screen_pixel(175, 29), background_colour);
  EXPECT_EQ(screen_pixel(0, 28), background_colour);
  EXPECT_TRUE(pixels_of(9).empty());
  // Starts one past the last column, so that a banner without white text fails the upper bound
  // below.
  int leftmost = 640;
  for (const Pixel& p : pixels_of(4)) leftmost = std::min(leftmost, p.first);
  EXPECT_GE(leftmost, 8);  // the exit text starts at x 8
  EXPECT_LE(leftmost, 9);
}

TEST_F(ProgressScreenTest, BannerTable) {
  EXPECT_STREQ(banner_style(Banner::making_border).text, " MAKING SPLINE BORDER  ");
  EXPECT_EQ(banner_style(Banner::making_border).box_colour, 11);
  EXPECT_EQ(banner_style(Banner::processing_latitude).box_colour, 8);
  EXPECT_EQ(banner_style(Banner::processing_latitude).text_colour, 0);
  EXPECT_EQ(banner_style(Banner::combining).text_x, 8);
  EXPECT_EQ(banner_style(Banner::combining).box_colour, 7);
}

TEST_F(ProgressScreenTest, NodeDrawsSegmentAndMarker) {
  // The previous node comes last in the arguments. The result 1 suppresses the marker, so only the
  // segment is left, with both ends truncated: 100.7 to 100 and 104.9 to 104.
  plot_node(screen(), 1, 100.7f, 50.2f, 10.0f, 1, 104.9f, 52.0f, 12.0f);
  // The segment (100, 50)-(104, 52), nothing else.
  EXPECT_EQ(pixels_not(background_colour),
            (std::vector<Pixel>{{100, 50}, {101, 51}, {102, 51}, {103, 52}, {104, 52}}));

  draw_box(screen(), background_colour, 0, 0, 640, 480);
  // The index 0 suppresses the segment although a previous position is given. The node truncates
  // to (-1, 5) and the marker starts two pixels up and left of it; its left edge falls off the
  // screen, leaving 3 + 4 + 3 = 10 pixels.
  plot_node(screen(), 0, -1.5f, 5.7f, 10.0f, 0, 300.0f, 300.0f, 12.0f);  // first node: marker only
  // The marker's corner is at (-3, 3): columns 0..2 of the rows 3 and 8 and
  // the right edge in column 2.
  EXPECT_EQ(pixels_not(background_colour),
            (std::vector<Pixel>{
                {0, 3}, {1, 3}, {2, 3}, {2, 4}, {2, 5}, {2, 6}, {2, 7}, {0, 8}, {1, 8}, {2, 8}}));
}

TEST_F(ProgressScreenTest, MissingValuesBreakTheProfile) {
  // The result 0 would earn a marker, but a missing value takes precedence over it. The first two
  // calls draw nothing, so the counts at the end belong to the third call alone.
  plot_node(screen(), 3, 100.0f, 100.0f, MISSING_DATA_VALUE, 0, 90.0f, 90.0f, 5.0f);
  EXPECT_TRUE(pixels_not(background_colour).empty());  // no segment to it, no marker
  plot_node(screen(), 4, 110.0f, 110.0f, 5.0f, 1, 100.0f, 100.0f, MISSING_DATA_VALUE);
  EXPECT_TRUE(pixels_not(background_colour).empty());  // none from it either
  plot_node(screen(), 5, 120.0f, 120.0f, 5.0f, 0, 110.0f, 110.0f, MISSING_DATA_VALUE);
  EXPECT_EQ(pixels_not(background_colour).size(), 20u);  // a violation still gets its marker
  EXPECT_EQ(pixels_of(violation_colour).size(), 20u);
}

}  // namespace
