// Runs with the spline border: the border file's records, the edges without
// crossings, the missing-data marker kept out of the grid, and the failures.
#include <gtest/gtest.h>

#include <cmath>

#include "input/contour_files.h"
#include "interp/crossing_order.h"
#include "interp/crossing_search.h"
#include "interp/spline.h"
#include "support/data_set.h"
#include "support/png_reader.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

using namespace kelvane;

namespace {

// The value of the spline along an edge at a position, as the run makes it.
float edge_value(ContourFileSet& files, bool latitude_edge, float edge, float at) {
  CrossingList list;
  int n = latitude_edge ? find_crossings_at_latitude(files, edge, list, crossing_limit)
                        : find_crossings_at_longitude(files, edge, list, crossing_limit);
  std::vector<float> y2(crossing_capacity), u(crossing_capacity);
  if (n > 2) {
    n = order_crossings(list, n);
    spline_setup(list.positions.data(), list.values.data(), n, natural_end_slope, natural_end_slope,
                 y2.data(), u.data(), 0.5f);
  }
  float z, d;
  splint(list.positions.data(), list.values.data(), y2.data(), n, at, &z, &d, 100.0f, 1);
  return z;
}

TEST(Border, RecordsHoldTheEdgesAndMissingValuesStayOutOfTheGrid) {
  TempDir dir;
  write_hills(dir.path().string());
  // 17 rows from latitude 9 to 1, 21 columns from longitude -2 (west of every
  // contour) to 18.
  const RunResult r = run_kelvane({"hills", "out", "9", "-2", "0.5", "1", "17", "21", "0.5", "/b"},
                                  dir.path().string());
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_FALSE(file_exists(dir.file("temp1.d32")));
  EXPECT_FALSE(file_exists(dir.file("temp2.d32")));
  const std::vector<float> border = read_floats(dir.file("border.tmp"));
  ASSERT_EQ(border.size(), 2u * 21u);

  ContourFileSet files;
  open_contour_files(dir.file("hills"), files);
  for (int j = 0; j < 17; ++j) {  // rewritten by the left and right edges
    const float lat = 9.0f - 0.5f * j;
    EXPECT_EQ(border[2 * j], MISSING_DATA_VALUE) << j;  // nothing crosses longitude -2
    EXPECT_EQ(border[2 * j + 1], edge_value(files, false, 18.0f, lat)) << j;
  }
  for (int i = 17; i < 21; ++i) {  // still the upper and lower edges
    const float lon = -2.0f + i;
    EXPECT_EQ(border[2 * i], edge_value(files, true, 9.0f, lon)) << i;
    EXPECT_EQ(border[2 * i + 1], edge_value(files, true, 1.0f, lon)) << i;
  }

  // The marker never enters a spline or the combination as an elevation.
  const std::vector<float> grid = read_floats(dir.file("out.d32"));
  int missing = 0;
  for (float v : grid) {
    if (v == MISSING_DATA_VALUE) {
      ++missing;
      continue;
    }
    EXPECT_GE(v, 100.0f - 100.0f);
    EXPECT_LE(v, 500.0f + 100.0f);
  }
  EXPECT_GT(missing, 0);
  EXPECT_NE(r.out.find("   and " + std::to_string(missing) + " extrapolations coincided\n"),
            std::string::npos)
      << r.out;
}

TEST(Border, EdgeWithTooFewCrossingsEndsTheRun) {
  TempDir dir;
  std::vector<ContourLine> lines;
  for (int k = 1; k <= 5; ++k) lines.push_back(contour(100 * k, {{float(k), -1}, {float(k), 11}}));
  write_data_set(dir.path().string(), "par", lines);
  // The upper edge at latitude 5 runs along one contour: two crossings.
  const RunResult r = run_kelvane({"par", "out", "5", "0", "0.5", "1", "9", "11", "0.5", "/b"},
                                  dir.path().string());
  EXPECT_EQ(r.status, 1);
  const std::string message = "\nNot enough points at lat0\n\n";
  ASSERT_GE(r.out.size(), message.size());
  EXPECT_EQ(r.out.substr(r.out.size() - message.size()), message);
  EXPECT_FALSE(file_exists(dir.file("out.d32")));
}

TEST(Border, UnwritableBorderFileIsRefusedBeforeTheRun) {
  TempDir dir;
  write_hills(dir.path().string());
  std::filesystem::create_directory(dir.file("border.tmp"));  // cannot be written as a file
  const RunResult r = run_kelvane({"hills", "out", "9", "-2", "0.5", "1", "17", "21", "0.5", "/b"},
                                  dir.path().string());
  EXPECT_EQ(r.status, 1);
  const std::string message = "\nThe work file 'border.tmp' is a directory.\n\n";
  ASSERT_GE(r.out.size(), message.size());
  EXPECT_EQ(r.out.substr(r.out.size() - message.size()), message);
  EXPECT_EQ(r.out.find("HIT ANY KEY"), std::string::npos);
}

TEST(Border, ProgressPictureShowsTheLegendWithOneEntry) {
  TempDir dir;
  write_hills(dir.path().string());
  for (const bool border : {false, true}) {
    std::vector<std::string> args{"hills", "out", "9", "-2", "0.5", "1", "17", "21", "0.5", "/p"};
    if (border) args.push_back("/b");
    const RunResult r = run_kelvane(args, dir.path().string());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Progress Picture = 'out.png'\n"), std::string::npos);
    IndexedPicture picture;
    ASSERT_TRUE(read_indexed_png(dir.file("out.png"), picture));
    const auto at = [&](int x, int y) { return picture.pixels[size_t(y * picture.width + x)]; };
    EXPECT_EQ(at(2, 4), 7);                           // the violation marker's legend entry
    EXPECT_EQ(at(2, 19), border ? 15 : 5) << border;  // the extrapolated point's, without border
  }
}

}  // namespace
