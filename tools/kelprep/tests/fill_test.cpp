// -fill on a grid wider than its contours: the margins beyond the outermost
// contour get values up to the grid's edge within 100 cells of a value,
// farther nodes stay without, and kelvane's own values stay as they are.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kelprep_test_support.h"
#include "kelvane/node_fill.h"
#include "ogr_fixtures.h"
#include "raster_fixtures.h"

namespace kelvane {
namespace {

constexpr float no_value = -9999.0f;

// A hill of 4 rings, 0.1 degrees round (10, 45), on a grid of 0.004 degrees
// from longitude 9.8 to 10.6: 25 columns of margin to the west, 125 to the
// east, whose far end lies beyond the fill's reach.
std::vector<std::string> hill_run(const TempDir& dir, bool fill) {
  FixtureLayer layer;
  layer.features = hill_contours(10.0, 45.0, 0.1, 4, 200.0, 20.0);
  write_fixture(dir.file("hill.gpkg"), "GPKG", {layer});
  std::vector<std::string> args{"-a",   "elev",  "-te", "9.8",   "44.88",
                                "10.6", "45.12", "-tr", "0.004", "0.004"};
  if (fill) args.push_back("-fill");
  for (const char* a : {"-run", "-batch", "-o", "hill.tif", "hill.gpkg", "hill"}) args.push_back(a);
  return args;
}

TEST(KelprepFill, FillsTheMarginsUpToTheEdgeWithinReach) {
  TempDir dir;
  const RunResult r = run_kelprep(hill_run(dir, true), dir);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const RasterRead vrt = read_raster(dir.file("hill.vrt"));
  const RasterRead tif = read_raster(dir.file("hill.tif"));
  ASSERT_EQ(tif.width, 200);
  ASSERT_EQ(tif.height, 60);
  ASSERT_EQ(vrt.values.size(), tif.values.size());

  // Column by column: kelvane leaves the margins empty; -fill gives every
  // node of a column within reach of the hill a value, none beyond.
  const auto valued_in_column = [](const RasterRead& g, int c) {
    int n = 0;
    for (int row = 0; row < g.height; ++row) n += g.at(c, row) != no_value;
    return n;
  };
  int first_hill = -1, last_hill = -1;
  for (int c = 0; c < vrt.width; ++c)
    if (valued_in_column(vrt, c) > 0) {
      if (first_hill < 0) first_hill = c;
      last_hill = c;
    }
  ASSERT_GT(first_hill, 20);
  ASSERT_LT(last_hill, 80);
  for (int c = 0; c < tif.width; ++c) {
    SCOPED_TRACE(c);
    if (c <= last_hill + 90) {
      EXPECT_EQ(valued_in_column(tif, c), tif.height);
    } else if (c > last_hill + fill_distance) {
      EXPECT_EQ(valued_in_column(tif, c), 0);
    }
  }
  int64_t filled = 0, left = 0;
  for (size_t i = 0; i < tif.values.size(); ++i) {
    if (vrt.values[i] != no_value) {
      EXPECT_EQ(tif.values[i], vrt.values[i]) << i;
    } else if (tif.values[i] != no_value) {
      // A weighted mean of the contour values around.
      EXPECT_GE(tif.values[i], 200.0f) << i;
      EXPECT_LE(tif.values[i], 260.0f) << i;
      ++filled;
    } else {
      ++left;
    }
  }
  EXPECT_NE(
      r.out.find("Filled 0 nodes without value inside the data and " + std::to_string(filled) +
                 " beyond it, up to the grid's edge within 100 cells of a value (GDAL's "
                 "fill-nodata); " +
                 std::to_string(left) + " nodes farther out stay without value\n"),
      std::string::npos)
      << r.out;
}

// Without -fill the raster is kelvane's grid, node for node.
TEST(KelprepFill, WithoutItTheMarginsStayEmpty) {
  TempDir dir;
  const RunResult r = run_kelprep(hill_run(dir, false), dir);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("Filled"), std::string::npos) << r.out;
  EXPECT_EQ(read_raster(dir.file("hill.tif")).values, read_raster(dir.file("hill.vrt")).values);
}

}  // namespace
}  // namespace kelvane
