// The grid that kelprep proposes and the kelvane command line that asks for
// it.
#include "grid_command.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <ostream>

using namespace kelvane;

namespace {

GridRequest spacing(double dlon, double dlat) {
  return {GridSizing::spacing, dlon, dlat, 0, 0};
}
GridRequest count(int32_t nlon, int32_t nlat) {
  return {GridSizing::node_count, 0, 0, nlon, nlat};
}

// The last node of each direction as kelvane derives it from its command line.
double last_lat(const GridGeometry& g) {
  // There are nlat - 1 steps between nlat nodes, going south from the top. The sum is done in
  // double and narrowed to float once, at the end: 3 nodes from 50.25 at 0.5 end at 49.25.
  return float(double(g.upper_left_lat) - double(g.nlat - 1) * double(g.dlat));
}
double last_lon(const GridGeometry& g) {
  return float(double(g.nlon - 1) * double(g.dlon) + double(g.upper_left_lon));
}

// The expected rows come before the columns, the reverse of count(nlon, nlat): count(25, 27) goes
// with 27, 25.
struct DataCase {
  std::string name;
  GeoExtent extent;  // of the lines: float32 bounds
  GridRequest request;
  int32_t nlat, nlon;
};

void PrintTo(const DataCase& c, std::ostream* os) {
  *os << c.name;
}

class ComposeGridOnData : public testing::TestWithParam<DataCase> {};

// A grid chosen for the lines' extent has its nodes at cell centres inside
// it, none beyond the data, and kelvane gets those nodes.
TEST_P(ComposeGridOnData, NodesAtCellCentresWithinTheData) {
  const DataCase& c = GetParam();
  ComposedGrid g;
  std::string error;
  ASSERT_TRUE(compose_grid(c.extent, c.request, &g, &error)) << error;
  const RasterGrid& r = g.raster;
  EXPECT_EQ(r.nlat, c.nlat);
  EXPECT_EQ(r.nlon, c.nlon);
  // The raster is pinned to the west and north edges of the data, so whatever the rounding of the
  // counts leaves over shows at the east and south edges.
  EXPECT_EQ(r.left, c.extent.lon_min);
  EXPECT_EQ(r.top, c.extent.lat_max);
  const GridGeometry& k = g.kelvane;
  EXPECT_EQ(k.nlat, r.nlat);
  EXPECT_EQ(k.nlon, r.nlon);
  // A node is a cell centre, half a spacing in from the corner. The expected value is worked out
  // in double and narrowed once, since narrowing the terms first could give a neighbouring float.
  EXPECT_EQ(k.upper_left_lat, float(r.top - r.dlat / 2));
  EXPECT_EQ(k.upper_left_lon, float(r.left + r.dlon / 2));
  EXPECT_EQ(k.dlat, float(r.dlat));
  EXPECT_EQ(k.dlon, float(r.dlon));
  EXPECT_LE(k.upper_left_lat, c.extent.lat_max);
  EXPECT_GE(k.upper_left_lon, c.extent.lon_min);
  // Counts round to the nearest whole cell, so the outer edge may pass the data by up to half a
  // cell while the last centre stays inside. In the Spacing case 0.72738 / 0.002 = 363.69 gives
  // 364 rows, and the last centre lies at about 49.45038, just above 49.45.
  EXPECT_GE(last_lat(k), c.extent.lat_min);
  EXPECT_LE(last_lon(k), c.extent.lon_max);
}

// The Automatic case expects one spacing for both directions: 1.0 / 80 and 1.25 / 100 are both
// 0.0125.
const DataCase data_cases[] = {
    {"Automatic", {5.5, 49.5, 6.75, 50.5}, GridRequest{}, 80, 100},
    // 0.29999924 degrees of float32 latitudes over 0.003 is 99.99 rows.
    {"AutomaticThreeDigits", {6.0f, 49.0f, 6.1f, 49.3f}, GridRequest{}, 100, 33},
    {"Spacing", {5.75, 49.45f, 6.5203433f, 50.1773796f}, spacing(0.002, 0.002), 364, 385},
    {"Counts", {-120.3f, 33.1f, -117.9f, 35.7f}, count(25, 27), 27, 25},
    {"SouthernWestern", {-70.55f, -33.6f, -70.3f, -33.3f}, spacing(0.05, 0.05), 6, 5},
};

// GoogleTest needs unique names of letters, digits and underscores here, which binds the name
// field of each case.
INSTANTIATE_TEST_SUITE_P(Cases, ComposeGridOnData, testing::ValuesIn(data_cases),
                         [](const testing::TestParamInfo<DataCase>& i) { return i.param.name; });

TEST(ComposeGrid, CountsGiveTheSpacing) {
  ComposedGrid g;
  std::string error;
  ASSERT_TRUE(compose_grid({5.7, 49.4, 6.5, 50.2}, count(333, 77), &g, &error)) << error;
  EXPECT_EQ(g.raster.dlon, (6.5 - 5.7) / 333);
  EXPECT_EQ(g.raster.dlat, (50.2 - 49.4) / 77);
  EXPECT_EQ(g.raster.nlon, 333);
  EXPECT_EQ(g.raster.nlat, 77);
}

TEST(ComposeGrid, AutomaticSpacingHasThreeDigits) {
  ComposedGrid g;
  std::string error;
  ASSERT_TRUE(compose_grid({6.0f, 49.0f, 6.1f, 49.3f}, GridRequest{}, &g, &error)) << error;
  // The raster keeps the double nearest 0.003, which differs from 0.003f widened to double; only
  // the geometry for kelvane is narrowed.
  EXPECT_EQ(g.raster.dlat, 0.003);
  EXPECT_EQ(g.raster.dlon, 0.003);
  EXPECT_EQ(g.kelvane.dlat, 0.003f);
}

TEST(ComposeGrid, ExtentOfTheGridIsItsOuterEdges) {
  // 4 columns of 0.25 reach from 5.75 to 6.75 and 6 rows of 0.125 from 50.25 down to 49.5. All
  // these numbers are exact in binary, so plain equality holds.
  const RasterGrid r{5.75, 50.25, 0.25, 0.125, 4, 6};
  const GeoExtent e = extent_of(r);
  EXPECT_EQ(e.lon_min, 5.75);
  EXPECT_EQ(e.lon_max, 6.75);
  EXPECT_EQ(e.lat_min, 49.5);
  EXPECT_EQ(e.lat_max, 50.25);
}

// The message is a fragment to be found in the error text, not the whole of it.
struct RefusedCase {
  std::string name;
  GeoExtent extent;
  GridRequest request;
  std::string message;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
  *os << c.name;
}

class ComposeGridRefuses : public testing::TestWithParam<RefusedCase> {};

TEST_P(ComposeGridRefuses, WithMessage) {
  const RefusedCase& c = GetParam();
  ComposedGrid g;
  std::string error;
  EXPECT_FALSE(compose_grid(c.extent, c.request, &g, &error));
  EXPECT_NE(error.find(c.message), std::string::npos) << error;
}

// A width of 0.004 over 0.01 is 0.4 of a column and rounds to none. A spacing of 0.0000001 over
// one degree asks for 10 million columns. 1e-50 split into 2 gives 5e-51, which is below the
// smallest float32 and would become 0.
const RefusedCase refused_cases[] = {
    {"SinglePoint", {6, 49, 6, 49}, GridRequest{}, "the extent is a single point"},
    {"FlatAutomatic", {5, 49, 6, 49}, GridRequest{}, "the extent's height 0 holds no row of 0.01"},
    {"NarrowerThanHalfACell",
     {5, 49, 5.004, 50},
     spacing(0.01, 0.01),
     "width 0.004 holds no column"},
    {"ZeroSpacing", {5, 49, 6, 50}, spacing(0.0, 0.1), "spacings must be positive"},
    {"NegativeSpacing", {5, 49, 6, 50}, spacing(0.1, -0.1), "spacings must be positive"},
    {"NoNode", {5, 49, 6, 50}, count(0, 10), "at least 1 node"},
    {"CountWithoutWidth", {6, 49, 6, 50}, count(10, 10), "the extent has no width"},
    {"CountWithoutHeight", {5, 49, 6, 49}, count(10, 10), "the extent has no height"},
    {"TooManyColumns", {0, 0, 1, 1}, spacing(0.0000001, 0.01), "more nodes than kelvane holds"},
    {"TooManyRows", {0, 0, 1, 2}, spacing(0.01, 0.0000001), "more nodes than kelvane holds"},
    {"TooManyCounted", {0, 0, 1, 1}, count(1000001, 10), "more nodes than kelvane holds"},
    {"TooFineForFloat32", {0, 0, 1e-50, 1e-50}, count(2, 2), "too small for float32"},
    {"UpsideDown", {5, 50, 6, 49}, spacing(0.1, 0.1), "is not a box"},
    {"BeyondPole", {5, 80, 6, 91}, spacing(0.1, 0.1), "lie outside -90 to 90"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ComposeGridRefuses, testing::ValuesIn(refused_cases),
                         [](const testing::TestParamInfo<RefusedCase>& i) { return i.param.name; });

TEST(FloatArgument, ReadsBackAsTheSameFloat) {
  // 16777217 is 2^24 + 1, which float cannot hold, so the literal is already 16777216 when it gets
  // here. The nextafter value needs eight digits, as six would read back as 49.5.
  for (float v : {0.1f, 0.0125f, 1.0f / 3.0f, 50.1916656f, -120.3f, 5.74166679f, 1e-7f, 16777217.0f,
                  0.0f, std::nextafter(49.5f, 50.0f)}) {
    const std::string text = float_argument(v);
    float back = -1.0f;
    ASSERT_EQ(std::sscanf(text.c_str(), "%f", &back), 1) << text;
    EXPECT_EQ(back, v) << text;
  }
  EXPECT_EQ(float_argument(0.1f), "0.1");
  EXPECT_EQ(float_argument(50.5f), "50.5");
  EXPECT_EQ(float_argument(std::nextafter(49.5f, 50.0f)), "49.500004");
}

TEST(KelvaneArguments, PositionalsThenSwitches) {
  const GridGeometry g{50.25f, -5.5f, 0.1f, 0.2f, 11, 21};
  EXPECT_EQ(kelvane_arguments("in", "out", g, 0.5f, {}),
            (std::vector<std::string>{"kelvane", "in", "out", "50.25", "-5.5", "0.1", "0.2", "11",
                                      "21", "0.5"}));
  const std::vector<std::string> all =
      kelvane_arguments("in", "out", g, 1.0f, {true, true, true, true, 300});
  // Skips the program name, the two file names and the six grid numbers, 9 words in all, so the
  // comparison starts at the last positional, 1.0f written as "1". The switch /v is followed by
  // its own word OFF, and /r by its number.
  EXPECT_EQ(std::vector<std::string>(all.begin() + 9, all.end()),
            (std::vector<std::string>{"1", "/b", "/v", "OFF", "/p", "/g", "/r", "300"}));
}

TEST(KelvaneArguments, AbsoluteNamesBecomeRelative) {
  // kelvane would read "/b..." or "/x..." as a switch or a video letter.
  const GridGeometry g{1.0f, 1.0f, 0.5f, 0.5f, 3, 3};
  const std::vector<std::string> args = kelvane_arguments("/xyz/in", "relative/out", g, 0.5f, {});
  EXPECT_NE(args[1][0], '/');
  // The relative form depends on the directory the test runs in, so the name is resolved again and
  // compared as an absolute path.
  EXPECT_EQ(std::filesystem::absolute(args[1]).lexically_normal(), "/xyz/in");
  EXPECT_EQ(args[2], "relative/out");
}

TEST(ShellLine, QuotesOnlyWhatNeedsIt) {
  // Nothing can be escaped inside single quotes, so the apostrophe in it's closes the quotes,
  // stands as \' and opens them again.
  EXPECT_EQ(shell_line({"kelvane", "a b", "it's", "/v", "OFF", "-5.5"}),
            "kelvane 'a b' 'it'\\''s' /v OFF -5.5");
}

}  // namespace
