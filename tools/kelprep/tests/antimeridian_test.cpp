// Lines at the antimeridian: cut where they cross it, the data set's sides
// told apart, and a grid on one side that kelvane fills from the pieces.
#include <gtest/gtest.h>

#include <cmath>

#include "data_set_reader.h"
#include "kelprep_test_support.h"
#include "kelvane/contour_lines.h"
#include "ogr_fixtures.h"
#include "raster_fixtures.h"

using namespace kelvane;

namespace {

using Points = std::vector<std::pair<double, double>>;  // (lon, lat)

struct CutCase {
  std::string name;
  Points line;
  std::vector<Points> pieces;  // as float32 (lon, lat)
  double seam = 180.0;
};

void PrintTo(const CutCase& c, std::ostream* os) {
  *os << c.name;
}

class SplitAtAntimeridian : public testing::TestWithParam<CutCase> {};

TEST_P(SplitAtAntimeridian, PiecesMeetOnTheAntimeridian) {
  const CutCase& c = GetParam();
  std::vector<LonLat> line;
  for (const auto& [lon, lat] : c.line) line.push_back({lon, lat});
  const std::vector<std::vector<ContourPoint>> pieces = split_at_antimeridian(line, c.seam);
  ASSERT_EQ(pieces.size(), c.pieces.size());
  for (size_t k = 0; k < pieces.size(); ++k) {
    ASSERT_EQ(pieces[k].size(), c.pieces[k].size()) << "piece " << k;
    for (size_t i = 0; i < pieces[k].size(); ++i) {
      EXPECT_EQ(pieces[k][i].lon, float(c.pieces[k][i].first)) << "piece " << k << " point " << i;
      EXPECT_EQ(pieces[k][i].lat, float(c.pieces[k][i].second)) << "piece " << k << " point " << i;
    }
  }
}

const CutCase cut_cases[] = {
    {"NoCrossing", {{179, 0}, {179.5, 1}, {178, 2}}, {{{179, 0}, {179.5, 1}, {178, 2}}}},
    {"EastwardAcross",
     {{179.5, -17}, {-179.5, -16}, {-179, -15}},
     {{{179.5, -17}, {180, -16.5}}, {{-180, -16.5}, {-179.5, -16}, {-179, -15}}}},
    {"WestwardAcross", {{-179, 0}, {179, 1}}, {{{-179, 0}, {-180, 0.5}}, {{180, 0.5}, {179, 1}}}},
    {"ThereAndBack",
     {{179, 0}, {-179, 2}, {179, 4}},
     {{{179, 0}, {180, 1}}, {{-180, 1}, {-179, 2}, {-180, 3}}, {{180, 3}, {179, 4}}}},
    // A point on the antimeridian is on either side: the line's.
    {"TouchesWithoutCrossing", {{179, 0}, {-180, 1}, {179, 2}}, {{{179, 0}, {180, 1}, {179, 2}}}},
    {"CrossesAtAPoint",
     {{179, 0}, {180, 1}, {-179, 2}},
     {{{179, 0}, {180, 1}}, {{-180, 1}, {-179, 2}}}},
    {"BeginsOnItAndCrosses", {{180, 5}, {-179, 6}}, {{{-180, 5}, {-179, 6}}}},
    // Half the globe apart is the way that stays within -180 to 180.
    {"HalfTurnStaysInside", {{-90, 0}, {90, 1}}, {{{-90, 0}, {90, 1}}}},
    {"AroundThePole",
     {{0, 80}, {90, 80}, {180, 80}, {-90, 80}, {0, 80}},
     {{{0, 80}, {90, 80}, {180, 80}}, {{-180, 80}, {-90, 80}, {0, 80}}}},
    // A grid of 0 to 360: lines across 180 stay whole, lines across 0 are
    // cut there, and every longitude lies within 0 to 360.
    {"SeamAt360KeepsTheAntimeridian",
     {{179.5, -17}, {-179.5, -16}, {-179, -15}},
     {{{179.5, -17}, {180.5, -16}, {181, -15}}},
     360},
    {"SeamAt360CutsAtZero",
     {{-1, 0}, {1, 2}, {-3, 4}},
     {{{359, 0}, {360, 1}}, {{0, 1}, {1, 2}, {0, 2.5}}, {{360, 2.5}, {357, 4}}},
     360},
    // A grid of -200 to -160 wraps at 0, opposite its middle.
    {"SeamAtZero", {{170, 5}, {-170, 5}}, {{{-190, 5}, {-170, 5}}}, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, SplitAtAntimeridian, testing::ValuesIn(cut_cases),
                         [](const testing::TestParamInfo<CutCase>& i) { return i.param.name; });

struct SidesCase {
  std::string name;
  std::vector<Points> lines;
  bool both;
  GeoExtent up_to_180, from_minus_180;  // with both
};

void PrintTo(const SidesCase& c, std::ostream* os) {
  *os << c.name;
}

class AntimeridianSidesOf : public testing::TestWithParam<SidesCase> {};

TEST_P(AntimeridianSidesOf, BothOnlyWhenTheNarrowestBandCrossesIt) {
  const SidesCase& c = GetParam();
  std::vector<ContourLine> lines;
  for (const Points& points : c.lines) {
    ContourLine line;
    for (const auto& [lon, lat] : points) line.points.push_back({float(lat), float(lon)});
    lines.push_back(line);
  }
  const AntimeridianSides s = antimeridian_sides(lines);
  EXPECT_EQ(s.both, c.both);
  if (!c.both) return;
  for (const auto& [got, want] :
       {std::pair{s.up_to_180, c.up_to_180}, std::pair{s.from_minus_180, c.from_minus_180}}) {
    EXPECT_EQ(got.lon_min, want.lon_min);
    EXPECT_EQ(got.lat_min, want.lat_min);
    EXPECT_EQ(got.lon_max, want.lon_max);
    EXPECT_EQ(got.lat_max, want.lat_max);
  }
}

const SidesCase sides_cases[] = {
    {"OneSide", {{{5, 49}, {6, 50}}, {{5.5, 49}, {7, 49.5}}}, false, {}, {}},
    {"CutLine",
     {{{179, 0}, {180, 1}}, {{179.5, -2}, {179.75, -1}}, {{-180, 1}, {-179, 2}}},
     true,
     {179, -2, 180, 1},
     {-180, 1, -179, 2}},
    {"SeparateLinesAcross",
     {{{170, 10}, {171, 11}}, {{-171, 12}, {-170, 13}}},
     true,
     {170, 10, 171, 11},
     {-171, 12, -170, 13}},
    // Wide, but narrower the way round that keeps within -180 to 180.
    {"WideOnOneSide", {{{-100, 0}, {-10, 1}}, {{30, 0}, {80, 1}}}, false, {}, {}},
    // Round the whole globe there is no side to choose.
    {"RoundTheGlobe", {{{-180, 80}, {0, 80}}, {{0, 80}, {180, 80}}}, false, {}, {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, AntimeridianSidesOf, testing::ValuesIn(sides_cases),
                         [](const testing::TestParamInfo<SidesCase>& i) { return i.param.name; });

// The rings of a hill on the antimeridian, longitudes kept within -180 to
// 180 as a data source holds them.
std::vector<FixtureFeature> hill_on_the_antimeridian() {
  std::vector<FixtureFeature> rings = hill_contours(180, -17, 0.4, 4, 100, 50);
  for (FixtureFeature& ring : rings) {
    std::vector<std::pair<double, double>> points;
    std::string wkt = ring.wkt.substr(ring.wkt.find('(') + 1);
    for (size_t at = 0; at < wkt.size();) {
      double lon = 0, lat = 0;
      std::sscanf(wkt.c_str() + at, "%lf %lf", &lon, &lat);
      points.push_back({lon > 180 ? lon - 360 : lon, lat});
      at = wkt.find(',', at);
      at = at == std::string::npos ? wkt.size() : at + 1;
    }
    ring.wkt = line_wkt(points);
  }
  return rings;
}

TEST(KelprepAntimeridian, GridOnOneSideFromThePieces) {
  TempDir dir;
  FixtureLayer layer;
  layer.features = hill_on_the_antimeridian();
  write_fixture(dir.file("in.gpkg"), "GPKG", {layer});

  const RunResult r = run_kelprep({"-a", "elev", "-te", "179.6", "-17.4", "180", "-16.6", "-tr",
                                   "0.02", "0.02", "-run", "-batch", "in.gpkg", "out"},
                                  dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Split 4 lines at the antimeridian (longitude 180 = -180) into pieces on "
                       "either side.\nLines:      12\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("  kelvane out out -16.61 179.61 0.02 0.02 40 20 0.5 /g\n"),
            std::string::npos)
      << r.out;

  // Every ring becomes three pieces, each one side's: one that ends on the
  // antimeridian where the next begins on the other side, at the same
  // latitude.
  const ReadBackDataSet ds = read_data_set(dir.file("out"));
  ASSERT_EQ(ds.lines.size(), 12u);
  for (size_t k = 0; k + 1 < ds.lines.size(); ++k) {
    const ReadBackLine& line = ds.lines[k];
    EXPECT_TRUE(line.lon_min >= 0 || line.lon_max <= 0) << k;
    if (k % 3 == 2) continue;
    const ReadBackPoint end = line.points.back();
    const ReadBackPoint start = ds.lines[k + 1].points.front();
    EXPECT_EQ(std::fabs(end.lon), 180.0f) << k;
    EXPECT_EQ(start.lon, -end.lon) << k;
    EXPECT_EQ(start.lat, end.lat) << k;
  }

  // The last column, next to the antimeridian, follows the rings: between
  // the outer two at 0.31 degrees from the top.
  const std::vector<float> grid = read_floats(dir.file("out.d32"));
  ASSERT_EQ(grid.size(), 40u * 20u);
  const auto node = [&](int row, int column) { return grid[size_t(row) * 20 + column]; };
  EXPECT_GE(node(35, 19), 100.0f);
  EXPECT_LE(node(35, 19), 150.0f);
  EXPECT_GE(node(20, 19), 250.0f);
}

// A raster whose longitudes run on across 180 (of 0 to 360): its grid takes
// the lines in its own frame, where the hill's rings are whole, and the
// output raster keeps its nodes.
TEST(KelprepAntimeridian, LikeARasterBeyond180GridsBothSides) {
  TempDir dir;
  FixtureLayer layer;
  layer.features = hill_on_the_antimeridian();
  write_fixture(dir.file("in.gpkg"), "GPKG", {layer});
  const std::array<double, 6> gt{179.6, 0.02, 0, -16.6, 0, -0.02};
  write_raster(dir.file("r.tif"), 4326, gt, 40, 40, 0.0f);

  const RunResult r = run_kelprep(
      {"-a", "elev", "-like", "r.tif", "-run", "-batch", "-o", "out.tif", "in.gpkg", "out"}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find("Split"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Lines:      4\n"), std::string::npos) << r.out;
  const ReadBackDataSet ds = read_data_set(dir.file("out"));
  ASSERT_EQ(ds.lines.size(), 4u);
  for (const ReadBackLine& line : ds.lines) {
    EXPECT_GT(line.lon_min, 179.0f);
    EXPECT_LT(line.lon_max, 181.0f);
  }

  const RasterRead tif = read_raster(dir.file("out.tif"));
  EXPECT_EQ(tif.geotransform, gt);
  ASSERT_EQ(tif.width, 40);
  // The hill is round about 180: the columns either side of it mirror each
  // other, values and nodes without value alike.
  int64_t with_value = 0;
  for (int32_t row = 0; row < 40; ++row)
    for (int32_t col = 0; col < 20; ++col) {
      const float west = tif.at(col, row), east = tif.at(39 - col, row);
      ASSERT_EQ(west == -9999.0f, east == -9999.0f) << row << " " << col;
      if (west == -9999.0f) continue;
      ++with_value;
      EXPECT_NEAR(west, east, 2.0f) << row << " " << col;
    }
  EXPECT_GT(with_value, 500);
  EXPECT_GE(tif.at(19, 20), 250.0f);
  EXPECT_GE(tif.at(20, 20), 250.0f);
}

}  // namespace
