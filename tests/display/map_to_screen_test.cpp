/*
 * Checks the mapping of latitude, longitude and Z to screen points and the scale that fits a grid
 * to the screen. Each fixture test gets its own copy of the example view at scale 1.
 * setup_screen_scale then changes the scale in place from the other fields, and later mappings use
 * it, so a test that alters the grid or screen size must do so before that call. The last test
 * holds the whole-line mapping to the single-point one.
 */
#include "display/map_to_screen.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

using namespace kelvane;

namespace {

// The example grid: corner 50 / -120, dlat 0.5 x 11 lines, dlon 0.25 x 9
// lines, Z from 200 to 1000, with the derived fields computed the way the
// run derives them, on a 640 x 480 screen.
ViewTransform example_settings() {
  ViewTransform s;
  s.screen_width = 640;
  s.screen_height = 480;
  s.upper_left_lat = 50.0f;
  s.upper_left_lon = -120.0f;
  s.dlat = 0.5f;
  s.dlon = 0.25f;
  s.nlat = 11;
  s.nlon = 9;
  // Eleven lines bound ten steps, so the south edge is 50 - 10 * 0.5 = 45. The sum is done in
  // double and rounded once to float32.
  s.lower_right_lat =
      static_cast<float>(s.upper_left_lat - (s.nlat - 1) * static_cast<double>(s.dlat));
  s.lower_right_lon =
      static_cast<float>((s.nlon - 1) * static_cast<double>(s.dlon) + s.upper_left_lon);
  s.mid_lat = static_cast<float>((static_cast<double>(s.lower_right_lat) + s.upper_left_lat) * 0.5);
  s.mid_lon = static_cast<float>((static_cast<double>(s.upper_left_lon) + s.lower_right_lon) * 0.5);
  s.cos_mid_lat = static_cast<float>(std::cos(s.mid_lat * degree_to_radian));
  s.min_z = 200.0f;
  s.max_z = 1000.0f;
  s.mid_z = static_cast<float>((static_cast<double>(s.max_z) + s.min_z) * 0.5);
  // Screen pixels per unit of Z: the range of 800 at 0.16 gives a relief of 128 pixels.
  s.z_scale = static_cast<float>(relief_height / (static_cast<double>(s.max_z) - s.min_z));
  s.scale = 1.0f;
  return s;
}

class MapToScreenTest : public ::testing::Test {
 protected:
  ViewTransform s_ = example_settings();
};

void expect_point(ScreenPoint p, double x, double y, const char* what) {
  EXPECT_NEAR(p.x, x, 0.01) << what;
  EXPECT_NEAR(p.y, y, 0.01) << what;
}

TEST_F(MapToScreenTest, ExampleSettings) {
  EXPECT_FLOAT_EQ(s_.lower_right_lat, 45.0f);
  EXPECT_FLOAT_EQ(s_.lower_right_lon, -118.0f);
  EXPECT_NEAR(s_.cos_mid_lat, 0.67559, 0.00001);
  EXPECT_FLOAT_EQ(s_.z_scale, 0.16f);
}

TEST_F(MapToScreenTest, ScaleFitsTheHeightLessTheRelief) {
  // scale_x at scale 1: the screen width over the south-west to north-east span.
  const ScreenPoint sw = map_to_screen(s_, s_.lower_right_lat, s_.upper_left_lon, s_.mid_z);
  const ScreenPoint ne = map_to_screen(s_, s_.upper_left_lat, s_.lower_right_lon, s_.mid_z);
  // This is the scale at which the width alone would fit. The height allows only 78.37, and the
  // smaller one must win for both to fit.
  EXPECT_NEAR(640.0 / (static_cast<double>(ne.x) - sw.x), 100.77, 0.01);

  setup_screen_scale(s_);
  EXPECT_NEAR(s_.scale, 78.37, 0.01);  // scale_y, the smaller
}

TEST_F(MapToScreenTest, CornersAndCentreOfTheFittedView) {
  setup_screen_scale(s_);
  const float lat = s_.mid_lat;
  const float lon = s_.mid_lon;
  expect_point(map_to_screen(s_, lat, lon, 600.0f), 320, 240, "centre at 600");
  // 1000 is 400 above the middle Z, and 400 * 0.16 = 64 pixels moves the point up from 240 to 176.
  // A missing value is placed at the middle Z.
  expect_point(map_to_screen(s_, lat, lon, 1000.0f), 320, 176, "centre at 1000");
  expect_point(map_to_screen(s_, lat, lon, 200.0f), 320, 304, "centre at 200");
  expect_point(map_to_screen(s_, lat, lon, MISSING_DATA_VALUE), 320, 240, "centre, no value");
  // Opposite corners mirror each other about the screen centre: 462.98 + 177.02 = 640 and 64 + 416
  // = 480.
  expect_point(map_to_screen(s_, 50.0f, -120.0f, 600.0f), 462.98, 64.00, "north-west");
  expect_point(map_to_screen(s_, 45.0f, -118.0f, 600.0f), 177.02, 416.00, "south-east");
  expect_point(map_to_screen(s_, 45.0f, -120.0f, 600.0f), 71.14, 341.11, "south-west");
  expect_point(map_to_screen(s_, 50.0f, -118.0f, 600.0f), 568.86, 138.89, "north-east");
  // The north-west corner is highest on the screen, and at the largest Z it rises 64 pixels from
  // row 64 to touch the top edge.
  EXPECT_NEAR(map_to_screen(s_, 50.0f, -120.0f, 1000.0f).y, 0.0, 0.01);
}

TEST_F(MapToScreenTest, DegenerateGridKeepsScaleOne) {
  // With a single node both corner differences are zero and there is no span to fit. The derived
  // fields are set by hand to agree with the new line counts.
  s_.nlat = 1;
  s_.nlon = 1;
  s_.lower_right_lat = s_.upper_left_lat;
  s_.lower_right_lon = s_.upper_left_lon;
  s_.mid_lat = s_.upper_left_lat;
  s_.mid_lon = s_.upper_left_lon;
  setup_screen_scale(s_);
  EXPECT_EQ(s_.scale, 1.0f);
}

TEST_F(MapToScreenTest, SingleLineGridStillFits) {
  // One latitude line: both corner differences still come from the longitudes.
  s_.nlat = 1;
  s_.lower_right_lat = s_.upper_left_lat;
  s_.mid_lat = s_.upper_left_lat;
  setup_screen_scale(s_);
  // A division by the zero latitude span would show up here as an infinite or undefined scale.
  EXPECT_TRUE(std::isfinite(s_.scale));
  EXPECT_GT(s_.scale, 1.0f);
}

TEST_F(MapToScreenTest, AWholeLineLandsWhereEachNodeDoes) {
  // Odd screen sizes, values missing and off the range, and lines of odd
  // lengths, on both kinds of line.
  s_.screen_width = 1023;
  s_.screen_height = 767;
  setup_screen_scale(s_);
  std::vector<float> along, z;
  // Every fifth value is missing, starting with the first, and from j = 14 on the others exceed
  // the largest Z, at 150 + 14 * 61.5 = 1011. The same positions serve as latitudes and as
  // longitudes, since only the agreement of the two functions matters.
  for (int j = 0; j < 23; ++j) {
    along.push_back(-121.0f + 0.37f * float(j));
    z.push_back(j % 5 == 0 ? MISSING_DATA_VALUE : 150.0f + 61.5f * float(j));
  }
  for (const bool longitude_line : {true, false}) {
    // An odd, an even and a single-node length also exercise the end of a loop that takes several
    // nodes at a time.
    for (const size_t count : {along.size(), size_t(22), size_t(1)}) {
      const float g = longitude_line ? -119.3f : 47.25f;
      // The x and y of each node are stored side by side, hence two floats per node.
      std::vector<float> xy(2 * count);
      map_line_to_screen(s_, longitude_line, g, along.data(), z.data(), count, xy.data());
      for (size_t j = 0; j < count; ++j) {
        const ScreenPoint p = longitude_line ? map_to_screen(s_, along[j], g, z[j])
                                             : map_to_screen(s_, g, along[j], z[j]);
        // Comparing the bits is stricter than comparing the floats, which would accept 0.0 for
        // -0.0.
        EXPECT_EQ(std::bit_cast<uint32_t>(xy[2 * j]), std::bit_cast<uint32_t>(p.x)) << j;
        EXPECT_EQ(std::bit_cast<uint32_t>(xy[2 * j + 1]), std::bit_cast<uint32_t>(p.y)) << j;
      }
    }
  }
}

}  // namespace
