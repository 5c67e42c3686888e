// Grid line positions: running float32 sums by default, exact on request.
#include "core/grid_positions.h"

#include <gtest/gtest.h>

#include "pipeline/latitude_pass.h"

using namespace kelvane;

namespace {

TEST(GridPositions, StepsRunningFloat32Values) {
  GridSettings s;
  s.upper_left_lat = 40;
  s.dlat = 0.2f;
  s.nlat = 11;
  s.upper_left_lon = -120;
  s.dlon = 0.25f;
  s.nlon = 9;
  const std::vector<float> lat = row_latitudes(s, false);
  ASSERT_EQ(lat.size(), 11u);
  EXPECT_EQ(lat[0], 40.0f);
  EXPECT_EQ(lat[10], 37.9999924f);  // a rounding step south of 38
  float running = 40.0f;
  for (int i = 1; i < 11; ++i) EXPECT_EQ(lat[i], running -= 0.2f);
  EXPECT_EQ(row_latitudes(s, true)[10], 38.0f);
  EXPECT_EQ(column_longitudes(s, false).back(), -118.0f);
}

TEST(GridPositions, LineFactorIsTheFloat32Cosine) {
  EXPECT_NEAR(line_factor(60.0f), 0.5f, 1e-7);
  EXPECT_EQ(line_factor(0.0f), 1.0f);
}

}  // namespace
