// -border: the grid's edges checked for the crossings that kelvane's spline
// border needs, and moved inwards where kelprep chose the extent.
#include <gtest/gtest.h>

#include "kelprep_test_support.h"
#include "kelvane/border_fit.h"
#include "ogr_fixtures.h"

using namespace kelvane;

namespace {

// 20 x 20 cells of 0.5 degrees from (0, 10): nodes at 0.25, 0.75, ..., whose
// float32 positions are exact.
ComposedGrid twenty_by_twenty() {
  ComposedGrid g;
  std::string error;
  EXPECT_TRUE(place_kelvane_grid({0.0, 10.0, 0.5, 0.5, 20, 20}, GridRequest{}, &g, &error));
  return g;
}

// Latitude lines cross 4 contour lines from 8.25 south to 2.25, one
// elsewhere; longitude lines cross 3 from 1.25 east.
const CrossingCounts counts{[](float lat) { return lat <= 8.25f && lat >= 2.25f ? 4 : 1; },
                            [](float lon) { return lon >= 1.25f ? 3 : 0; }};

TEST(FitBorder, InsetsEachSideToTheFirstLineWithEnough) {
  ComposedGrid g = twenty_by_twenty();
  BorderInset inset;
  std::string error;
  ASSERT_TRUE(fit_border(counts, true, "", &g, &inset, &error)) << error;
  EXPECT_EQ(inset.north, 3);
  EXPECT_EQ(inset.south, 4);
  EXPECT_EQ(inset.west, 2);
  EXPECT_EQ(inset.east, 0);
  EXPECT_EQ(g.kelvane.upper_left_lat, 8.25f);
  EXPECT_EQ(g.kelvane.nlat, 13);
  EXPECT_EQ(g.kelvane.upper_left_lon, 1.25f);
  EXPECT_EQ(g.kelvane.nlon, 18);
  // The raster grid keeps describing the same nodes.
  EXPECT_EQ(g.raster.top, 8.5);
  EXPECT_EQ(g.raster.nlat, 13);
  EXPECT_EQ(g.raster.left, 1.0);
  EXPECT_EQ(g.raster.nlon, 18);
  EXPECT_EQ(inset_report(inset),
            "Border:     grid inset by 3 rows on the north, 4 rows on the south, 2 columns on the "
            "west, so that every edge crosses 3 contour lines or more\n");
}

TEST(FitBorder, KeepsAGridWhoseEdgesHaveEnough) {
  ComposedGrid g = twenty_by_twenty();
  const ComposedGrid before = g;
  BorderInset inset;
  std::string error;
  const CrossingCounts plenty{[](float) { return 3; }, [](float) { return 5000; }};
  ASSERT_TRUE(fit_border(plenty, false, "", &g, &inset, &error)) << error;
  EXPECT_FALSE(inset.any());
  EXPECT_EQ(inset_report(inset), "");
  EXPECT_EQ(g.kelvane.nlat, before.kelvane.nlat);
  EXPECT_EQ(g.kelvane.upper_left_lon, before.kelvane.upper_left_lon);
}

struct FailureCase {
  std::string name;
  CrossingCounts counts;
  bool may_inset;
  std::string message;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.name;
}

class FitBorderFails : public testing::TestWithParam<FailureCase> {};

TEST_P(FitBorderFails, NamingTheEdge) {
  const FailureCase& c = GetParam();
  ComposedGrid g = twenty_by_twenty();
  BorderInset inset;
  std::string error;
  EXPECT_FALSE(fit_border(c.counts, c.may_inset, "give -te within them", &g, &inset, &error));
  EXPECT_EQ(error, c.message);
}

const FailureCase failure_cases[] = {
    {"NorthEdgeOfAGivenGrid", counts, false,
     "-border: the north edge of the grid, latitude 9.75, crosses 1 contour line; the spline "
     "border needs 3 on every edge. The latitude lines of the grid that cross 3 or more reach "
     "from 8.25 to 2.25: give -te within them"},
    {"EastEdgeOfAGivenGrid",
     {[](float) { return 3; }, [](float lon) { return lon < 7.0f ? 4 : 2; }},
     false,
     "-border: the east edge of the grid, longitude 9.75, crosses 2 contour lines; the spline "
     "border needs 3 on every edge. The longitude lines of the grid that cross 3 or more reach "
     "from 0.25 to 6.75: give -te within them"},
    {"NoLatitudeLineHasEnough",
     {[](float) { return 2; }, [](float) { return 3; }},
     true,
     "-border: the north edge of the grid, latitude 9.75, crosses 2 contour lines; the spline "
     "border needs 3 on every edge. No latitude line of the grid crosses 3 or more (at most 2): "
     "leave out -border"},
};

INSTANTIATE_TEST_SUITE_P(Cases, FitBorderFails, testing::ValuesIn(failure_cases),
                         [](const testing::TestParamInfo<FailureCase>& i) { return i.param.name; });

// The shipped example, whose lines touch the extent of the data only at their
// extreme points, gets a border that kelvane can make.
TEST(KelprepBorder, WorksOnTheShippedExample) {
  TempDir dir;
  const std::string examples = KELVANE_EXAMPLES;
  const RunResult r = run_kelprep(
      {"-a", "elev", "-border", "-run", "-batch", examples + "/luxembourg_contours.gpkg", "lux"},
      dir);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Border:     grid inset by "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Spline Border = ON"), std::string::npos);
  EXPECT_EQ(r.out.find("Not enough points"), std::string::npos) << r.out;
  EXPECT_TRUE(file_exists(dir.file("lux.d32")));
}

// A hill in the south of the extent asked for: the north edge has no data,
// and kelprep says so before it writes anything.
TEST(KelprepBorder, GivenExtentWithoutDataOnItsNorthEdge) {
  TempDir dir;
  FixtureLayer layer;
  layer.features = hill_contours(6.25, 49.25, 0.2, 4, 100, 10);
  write_fixture(dir.file("in.gpkg"), "GPKG", {layer});
  const RunResult r = run_kelprep({"-a", "elev", "-border", "-te", "6", "49", "6.5", "50", "-tr",
                                   "0.01", "0.01", "in.gpkg", "hill"},
                                  dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("kelprep: -border: the north edge of the grid, latitude 49.995, crosses 0 "
                       "contour lines; the spline border needs 3 on every edge. The latitude "
                       "lines of the grid that cross 3 or more reach from 49.395 to 49.105: give "
                       "-te within them, or leave out -border\n"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(data_set_left(dir, "hill"));
}

}  // namespace
