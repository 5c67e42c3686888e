// Node positions: the drift warning, exact positions with "/g", and "/g"
// changing nothing where the running sums are exact.
#include <gtest/gtest.h>

#include "support/data_set.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

using namespace kelvane;

namespace {

std::string without_line(std::string out, const std::string& line) {
  const size_t at = out.find(line);
  if (at != std::string::npos) out.erase(at, line.size());
  return out;
}

TEST(Positions, DriftingGridWarnsOnStandardErrorOnly) {
  TempDir dir;
  write_parallels(dir.path().string());
  // 10000 rows from 4.9 by 0.0003 end 0.00065 degrees (2.2 spacings) off.
  const std::vector<std::string> drifting{"par", "out",   "4.9", "0", "0.0003",
                                          "1",   "10000", "3",   "0"};
  RunResult r = run_kelvane(drifting, dir.path().string());
  ASSERT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("warning: the last latitude line is computed at"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("spacings) north of"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("/g"), std::string::npos);
  EXPECT_EQ(r.err.find("longitude line"), std::string::npos);
  const std::vector<float> running = read_floats(dir.file("out.d32"));

  std::vector<std::string> exact = drifting;
  exact.push_back("/g");
  const RunResult g = run_kelvane(exact, dir.path().string());
  ASSERT_EQ(g.status, 0);
  EXPECT_EQ(g.err, "");
  EXPECT_EQ(without_line(g.out, "Exact Grid Positions = ON\n"), r.out);
  const std::vector<float> placed = read_floats(dir.file("out.d32"));

  // z = 100 * latitude where each run put its rows.
  float lat = 4.9f;
  for (int row = 0; row < 10000; ++row, lat -= 0.0003f) {
    const float labelled = float(double(4.9f) - row * double(0.0003f));
    if (labelled < 1.0f) break;
    EXPECT_NEAR(running[row * 3], 100.0 * lat, 2e-3) << row;
    EXPECT_NEAR(placed[row * 3], 100.0 * labelled, 2e-3) << row;
  }

  // A grid whose sums are exact does not warn.
  r = run_kelvane({"par", "out", "4.5", "0", "0.125", "1", "28", "3", "0"}, dir.path().string());
  EXPECT_EQ(r.err, "");
}

TEST(Positions, ExactPositionsChangeNothingWhereTheSumsAreExact) {
  TempDir dir;
  write_parallels(dir.path().string());
  const std::vector<std::string> grid{"par", "out", "5.5", "-0.5", "0.25", "0.5", "22", "24", "1"};
  ASSERT_EQ(run_kelvane(grid, dir.path().string()).status, 0);
  const std::string d32 = read_file(dir.file("out.d32")), dat = read_file(dir.file("temp.dat"));
  const std::string lbs = read_file(dir.file("out.lbs"));
  std::vector<std::string> exact = grid;
  exact.push_back("/g");
  ASSERT_EQ(run_kelvane(exact, dir.path().string()).status, 0);
  EXPECT_EQ(read_file(dir.file("out.d32")), d32);
  EXPECT_EQ(read_file(dir.file("temp.dat")), dat);
  EXPECT_EQ(read_file(dir.file("out.lbs")), lbs);
}

TEST(Positions, LastNodeMeetsTheBorderEntryWithExactPositions) {
  TempDir dir;
  // North-south contours from the lower edge (38) to the upper edge (40),
  // and one east-west contour between them.
  write_data_set(dir.path().string(), "edge",
                 {contour(100, {{38, 0.25f}, {40, 0.25f}}), contour(200, {{38, 1}, {40, 1}}),
                  contour(300, {{38, 1.75f}, {40, 1.75f}}), contour(150, {{39, -1}, {39, 3}})});
  // Rows from 40 by 0.2: the running position of row 10 is 37.9999924,
  // a rounding step south of the lower border entry at 38.
  const std::vector<std::string> args{"edge", "out", "40", "0",   "0.2",
                                      "0.5",  "11",  "5",  "0.5", "/b"};
  ASSERT_EQ(run_kelvane(args, dir.path().string()).status, 0);
  const std::vector<float> running = read_floats(dir.file("out.d32"));
  std::vector<std::string> exact = args;
  exact.push_back("/g");
  ASSERT_EQ(run_kelvane(exact, dir.path().string()).status, 0);
  const std::vector<float> placed = read_floats(dir.file("out.d32"));
  ASSERT_EQ(running.size(), 55u);
  for (int col = 0; col < 5; ++col) EXPECT_EQ(running[10 * 5 + col], -9999.0f) << col;
  EXPECT_NE(placed[10 * 5 + 1], -9999.0f);
}

}  // namespace
