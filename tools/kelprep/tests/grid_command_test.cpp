// The grid that kelprep proposes and the kelvane command line that asks for
// it.
#include "grid_command.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

using namespace kelvane;

namespace {

// The lower-right corner as kelvane derives it from its command line.
float lower_right_lat(const GridGeometry& g) {
  return float(double(g.upper_left_lat) - double(g.nlat - 1) * double(g.dlat));
}
float lower_right_lon(const GridGeometry& g) {
  return float(double(g.nlon - 1) * double(g.dlon) + double(g.upper_left_lon));
}

struct CoverCase {
  std::string name;
  GeoExtent extent;
  GridRequest request;
  int32_t nlat, nlon;  // expected node counts
};

void PrintTo(const CoverCase& c, std::ostream* os) {
  *os << c.name;
}

class ComposeGridCovers : public testing::TestWithParam<CoverCase> {};

TEST_P(ComposeGridCovers, NodesReachEveryEdge) {
  const CoverCase& c = GetParam();
  GridGeometry g;
  GridSnapping snapping;
  std::string error;
  ASSERT_TRUE(compose_grid(c.extent, c.request, &g, &snapping, &error)) << error;
  EXPECT_EQ(g.nlat, c.nlat);
  EXPECT_EQ(g.nlon, c.nlon);
  // The extent's bounds count as the float32 values that kelvane would read;
  // a snapped corner lies outside them by less than half a spacing.
  EXPECT_GE(g.upper_left_lat, float(c.extent.lat_max));
  EXPECT_LT(double(g.upper_left_lat) - double(float(c.extent.lat_max)), 0.5 * g.dlat);
  EXPECT_LE(g.upper_left_lon, float(c.extent.lon_min));
  EXPECT_LT(double(float(c.extent.lon_min)) - double(g.upper_left_lon), 0.5 * g.dlon);
  EXPECT_LE(lower_right_lat(g), float(c.extent.lat_min));
  EXPECT_GE(lower_right_lon(g), float(c.extent.lon_max));
  EXPECT_GT(g.dlat, 0.0f);
  EXPECT_GT(g.dlon, 0.0f);
  EXPECT_FALSE(needs_exact_positions(snapping));
  if (c.request.sizing == GridSizing::node_count) {
    // The spacing divides the extent, rounded up, and snapped by less than
    // 0.5 %.
    const double dlat = (c.extent.lat_max - c.extent.lat_min) / (g.nlat - 1);
    const double dlon = (c.extent.lon_max - c.extent.lon_min) / (g.nlon - 1);
    EXPECT_NEAR(g.dlat, dlat, dlat * 0.005);
    EXPECT_NEAR(g.dlon, dlon, dlon * 0.005);
  }
}

GridRequest spacing(double dlon, double dlat) {
  return {GridSizing::spacing, dlon, dlat, 0, 0};
}
GridRequest count(int32_t nlon, int32_t nlat) {
  return {GridSizing::node_count, 0, 0, nlon, nlat};
}

const CoverCase cover_cases[] = {
    {"ExactMultiple", {5.5, 49.5, 6.75, 50.5}, spacing(0.25, 0.125), 9, 6},
    {"PartialLastStep", {5.5, 49.5, 6.8, 50.5}, spacing(0.25, 0.3), 5, 7},
    {"DecimalSpacing", {5.7416667, 49.4416667, 6.5333333, 50.1916667}, spacing(0.01, 0.01), 76, 81},
    {"NodeCount", {5.7416667, 49.4416667, 6.5333333, 50.1916667}, count(96, 91), 91, 96},
    {"NodeCountWestern", {-120.3, 33.1, -117.9, 35.7}, count(25, 27), 27, 25},
    {"Automatic", {5.5, 49.5, 6.75, 50.5}, GridRequest{}, 82, 102},
    {"AutomaticFlatExtent", {5.0, 49.0, 6.0, 49.0}, GridRequest{}, 2, 101},
    {"SouthernWestern", {-70.55, -33.6, -70.3, -33.3}, spacing(0.05, 0.05), 8, 7},
};

INSTANTIATE_TEST_SUITE_P(Cases, ComposeGridCovers, testing::ValuesIn(cover_cases),
                         [](const testing::TestParamInfo<CoverCase>& i) { return i.param.name; });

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
  GridGeometry g;
  GridSnapping snapping;
  std::string error;
  EXPECT_FALSE(compose_grid(c.extent, c.request, &g, &snapping, &error));
  EXPECT_NE(error.find(c.message), std::string::npos) << error;
}

const RefusedCase refused_cases[] = {
    {"SinglePoint", {6, 49, 6, 49}, GridRequest{}, "the extent is a single point"},
    {"ZeroSpacing", {5, 49, 6, 50}, spacing(0.0, 0.1), "spacings must be positive"},
    {"NegativeSpacing", {5, 49, 6, 50}, spacing(0.1, -0.1), "spacings must be positive"},
    {"OneNode", {5, 49, 6, 50}, count(1, 10), "at least 2 nodes"},
    {"CountWithoutWidth", {6, 49, 6, 50}, count(10, 10), "the extent has no width"},
    {"CountWithoutHeight", {5, 49, 6, 49}, count(10, 10), "the extent has no height"},
    {"TooManyColumns", {0, 0, 1, 1}, spacing(0.0000001, 0.01), "more nodes than kelvane holds"},
    {"TooManyRows", {0, 0, 1, 2}, spacing(0.01, 0.0000001), "more nodes than kelvane holds"},
    {"TooManyCounted", {0, 0, 1, 1}, count(1000001, 10), "more nodes than kelvane holds"},
    {"UpsideDown", {5, 50, 6, 49}, spacing(0.1, 0.1), "is not a box"},
    {"BeyondPole", {5, 80, 6, 91}, spacing(0.1, 0.1), "lie outside -90 to 90"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ComposeGridRefuses, testing::ValuesIn(refused_cases),
                         [](const testing::TestParamInfo<RefusedCase>& i) { return i.param.name; });

TEST(ComposeGrid, AutomaticSpacingHasThreeDigits) {
  // 1/100 of the taller side, 0.29999924 degrees of float32 latitudes, is
  // 0.003, which is then snapped to 49 / 2^14.
  GridGeometry g;
  GridSnapping snapping;
  std::string error;
  ASSERT_TRUE(compose_grid({6.0f, 49.0f, 6.1f, 49.3f}, GridRequest{}, &g, &snapping, &error))
      << error;
  EXPECT_EQ(snapping.lat.wanted, 0.003);
  EXPECT_EQ(snapping.lon.wanted, 0.003);
  EXPECT_EQ(g.dlat, 49.0f / 16384);
  EXPECT_EQ(g.dlon, 49.0f / 16384);
  EXPECT_EQ(g.nlat, 102);
  EXPECT_EQ(g.nlon, 35);
}

TEST(FloatArgument, ReadsBackAsTheSameFloat) {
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
      kelvane_arguments("in", "out", g, 1.0f, {true, true, true, true});
  EXPECT_EQ(std::vector<std::string>(all.begin() + 9, all.end()),
            (std::vector<std::string>{"1", "/b", "/v", "OFF", "/p", "/g"}));
}

TEST(KelvaneArguments, AbsoluteNamesBecomeRelative) {
  // kelvane would read "/b..." or "/x..." as a switch or a video letter.
  const GridGeometry g{1.0f, 1.0f, 0.5f, 0.5f, 3, 3};
  const std::vector<std::string> args = kelvane_arguments("/xyz/in", "relative/out", g, 0.5f, {});
  EXPECT_NE(args[1][0], '/');
  EXPECT_EQ(std::filesystem::absolute(args[1]).lexically_normal(), "/xyz/in");
  EXPECT_EQ(args[2], "relative/out");
}

TEST(ShellLine, QuotesOnlyWhatNeedsIt) {
  EXPECT_EQ(shell_line({"kelvane", "a b", "it's", "/v", "OFF", "-5.5"}),
            "kelvane 'a b' 'it'\\''s' /v OFF -5.5");
}

}  // namespace
