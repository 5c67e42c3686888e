// Snapping kelprep's grids so that kelvane's float32 running positions stay
// where the label puts the nodes, and "/g" where that cannot be done.
#include <gtest/gtest.h>

#include <cmath>

#include "grid_command.h"
#include "kelvane/grid_placement.h"
#include "snap_report.h"

using namespace kelvane;

namespace {

// v as a whole number of 2^-40 degrees; false when it is not one.
bool to_units(double v, int64_t* units) {
  // Scaling by a power of two changes only the exponent, so no digits are lost here: 0.25 becomes
  // exactly 2^38, while a fraction left over shows bits finer than 2^-40.
  const double scaled = std::ldexp(v, 40);
  // The bound keeps the cast to int64_t defined. Infinity equals its own trunc, so only the bound
  // stops it; NaN is caught by the first comparison.
  if (scaled != std::trunc(scaled) || !(std::fabs(scaled) < 0x1p62)) return false;
  *units = int64_t(scaled);
  return true;
}

// Steps n positions from first by step, rounding each to float32 as kelvane
// does, and compares each with first +/- i * step counted in whole 2^-40.
testing::AssertionResult running_sums_exact(float first, float step, int direction, int32_t n) {
  int64_t f = 0, s = 0;
  if (!to_units(first, &f) || !to_units(step, &s))
    return testing::AssertionFailure() << first << " or " << step << " is finer than 2^-40";
  float running = first;
  for (int32_t i = 0; i < n; ++i) {
    int64_t r = 0;
    if (!to_units(running, &r) || r != f + direction * int64_t(i) * s)
      return testing::AssertionFailure() << "line " << i << " runs at " << running;
    running = direction > 0 ? running + step : running - step;
  }
  return testing::AssertionSuccess();
}

GridRequest spacing(double dlon, double dlat) {
  return {GridSizing::spacing, dlon, dlat, 0, 0};
}
GridRequest count(int32_t nlon, int32_t nlat) {
  return {GridSizing::node_count, 0, 0, nlon, nlat};
}
// Works on a copy, so it can wrap spacing(), count() or a default GridRequest inside a table
// entry.
GridRequest snap(GridRequest r) {
  r.snap = true;
  return r;
}

// One direction of a composed grid beside the lines that were asked for.
struct AxisCheck {
  // A reference, so the composed grid has to outlive the check.
  const AxisFix& fix;
  double far_node;  // where the last node asked for lies, in double
  int direction;
  bool fixed_count;  // a node count request
};

// Checks that the lines keep what the reported fix promises. Whether that fix was the right one is
// for the calling test, which compares it with its case.
void expect_axis(const AxisCheck& a) {
  const AxisLines& l = a.fix.lines;
  switch (a.fix.fix) {
    case PositionFix::none:
      EXPECT_EQ(l.first, a.fix.asked.first);
      EXPECT_EQ(l.step, a.fix.asked.step);
      EXPECT_EQ(l.count, a.fix.asked.count);
      EXPECT_TRUE(running_sums_exact(l.first, l.step, a.direction, l.count));
      break;
    case PositionFix::snapped: {
      EXPECT_TRUE(running_sums_exact(l.first, l.step, a.direction, l.count));
      // The spacing asked for is compared in double. 23 / 32768 differs from 0.0007 by 0.0000019,
      // within the 0.0000035 allowed.
      EXPECT_LT(std::fabs(double(l.step) - a.fix.wanted), 0.005 * a.fix.wanted);
      // Outwards by less than half a spacing, and reaching the last node.
      const double moved = a.direction * (double(a.fix.asked.first) - double(l.first));
      // The direction turns outwards into a positive number: for latitudes it is -1, so a first
      // node going north from 50.169998 to 50.170013 gives +0.000015.
      EXPECT_GE(moved, 0.0);
      EXPECT_LT(moved, 0.5 * l.step);
      // Moving the corner out or shrinking the step must not lose the far edge. From 50.170013,
      // 998 lines of 23 / 32768 end at 49.470215, just past the 49.4707 asked for; 997 would end
      // at 49.470917, short of it.
      const double last = double(l.first) + a.direction * double(l.count - 1) * l.step;
      EXPECT_GE(a.direction * (last - a.far_node), 0.0);
      // A requested count must survive snapping, whereas a requested spacing lets the count
      // change, as from 1000 to 998.
      if (a.fixed_count) {
        EXPECT_EQ(l.count, a.fix.asked.count);
      }
      break;
    }
    case PositionFix::exact_switch:
      EXPECT_EQ(l.first, a.fix.asked.first);
      EXPECT_EQ(l.step, a.fix.asked.step);
      EXPECT_EQ(l.count, a.fix.asked.count);
      // The lines stay as asked, and they must really drift: a switch for a grid that steps
      // exactly is a failure too.
      EXPECT_FALSE(running_sums_exact(l.first, l.step, a.direction, l.count));
      break;
  }
}

// lat and lon are the fixes expected in each direction, which are decided separately.
struct SnapCase {
  std::string name;
  GeoExtent extent;
  GridRequest request;
  PositionFix lat, lon;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the parameter.
void PrintTo(const SnapCase& c, std::ostream* os) {
  *os << c.name;
}

class ComposeGridSnaps : public testing::TestWithParam<SnapCase> {};

// raster_grid_for gives the grid as requested, in double, and serves as the baseline for what
// compose_grid makes of the same request.
TEST_P(ComposeGridSnaps, ExactOrSnappedOrExactSwitch) {
  const SnapCase& c = GetParam();
  RasterGrid asked;
  ComposedGrid g;
  std::string error;
  ASSERT_TRUE(raster_grid_for(c.extent, c.request, &asked, &error)) << error;
  ASSERT_TRUE(compose_grid(c.extent, c.request, &g, &error)) << error;
  const GridSnapping& s = g.snapping;
  EXPECT_EQ(s.lat.fix, c.lat);
  EXPECT_EQ(s.lon.fix, c.lon);
  // One direction that cannot be stepped exactly is enough to need exact positions for the whole
  // grid.
  EXPECT_EQ(needs_exact_positions(s),
            c.lat == PositionFix::exact_switch || c.lon == PositionFix::exact_switch);
  // Set only where the switch was made without snapping having been requested, not where snapping
  // was tried and found nothing.
  EXPECT_EQ(s.lat.snapping_off, !c.request.snap && c.lat == PositionFix::exact_switch);
  EXPECT_EQ(s.lon.snapping_off, !c.request.snap && c.lon == PositionFix::exact_switch);
  EXPECT_EQ(s.lat.wanted, asked.dlat);
  EXPECT_EQ(s.lon.wanted, asked.dlon);
  // The geometry is what the snapping says, and the raster grid follows it.
  const GridGeometry& k = g.kelvane;
  EXPECT_EQ(k.upper_left_lat, s.lat.lines.first);
  EXPECT_EQ(k.dlat, s.lat.lines.step);
  EXPECT_EQ(k.nlat, s.lat.lines.count);
  EXPECT_EQ(k.upper_left_lon, s.lon.lines.first);
  EXPECT_EQ(k.dlon, s.lon.lines.step);
  EXPECT_EQ(k.nlon, s.lon.lines.count);
  EXPECT_EQ(g.raster.nlat, k.nlat);
  EXPECT_EQ(g.raster.nlon, k.nlon);
  // The raster's top and left are outer edges, half a spacing beyond the first node: 50.17035 -
  // 0.00035 = 50.17. The cast brings the double result to the geometry's float32.
  EXPECT_EQ(float(g.raster.top - g.raster.dlat / 2), k.upper_left_lat);
  EXPECT_EQ(float(g.raster.left + g.raster.dlon / 2), k.upper_left_lon);
  const bool counted = c.request.sizing == GridSizing::node_count;
  {
    SCOPED_TRACE("latitudes");
    // From the top edge to the centre of the last row is nlat - 0.5 spacings: 50.17035 - 999.5 *
    // 0.0007 = 49.4707.
    expect_axis({s.lat, asked.top - (asked.nlat - 0.5) * asked.dlat, -1, counted});
  }
  {
    SCOPED_TRACE("longitudes");
    expect_axis({s.lon, asked.left + (asked.nlon - 0.5) * asked.dlon, +1, counted});
  }
}

constexpr PositionFix none = PositionFix::none;
constexpr PositionFix snapped = PositionFix::snapped;
constexpr PositionFix exact_switch = PositionFix::exact_switch;
// 1000 rows of 0.0007 whose first node is 50.17, and 1000 columns of 0.0003
// whose first node is -84.41.
const GeoExtent from_50_17{5.0, 50.17035 - 0.7, 5.5, 50.17035};
const GeoExtent from_minus_84_41{-84.41015, 40.0, -84.41015 + 0.3, 40.5};
const GeoExtent luxembourg{5.7416667, 49.4416667, 6.5333333, 50.1916667};

// 0.0003 * 2^17 is 39.32, and 39 / 2^17 is already 0.82 % off. Across the equator the two
// directions differ: southwards from -0.025 the sums grow and lose low bits, so the corner must
// move, while eastwards from -0.775 they shrink towards zero and stay exact.
const SnapCase snap_cases[] = {
    {"DriftingLatitudes", from_50_17, spacing(0.25, 0.0007), exact_switch, none},
    {"SnappedLatitudes", from_50_17, snap(spacing(0.25, 0.0007)), snapped, none},
    // Longitudes from -84 need 2^-17 steps, and no multiple of 2^-17 lies
    // within 0.5 % of 0.0003.
    {"LongitudesFromMinus84_41", from_minus_84_41, snap(spacing(0.0003, 0.125)), none,
     exact_switch},
    {"QuarterDegreesFrom50", {-120.125, 44.875, -118.125, 50.125}, spacing(0.25, 0.25), none, none},
    {"QuarterDegreesAcrossTheEquator",
     {-0.9, -0.9, 0.1, 0.1},
     snap(spacing(0.25, 0.25)),
     snapped,
     none},
    {"HundredthsOfADegree", luxembourg, snap(spacing(0.01, 0.01)), snapped, snapped},
    {"HundredthsKept", luxembourg, spacing(0.01, 0.01), exact_switch, exact_switch},
    {"NodeCounts", luxembourg, snap(count(96, 91)), snapped, snapped},
    {"Automatic", {5.5, 49.5, 6.75, 50.5}, snap(GridRequest{}), snapped, snapped},
    {"SouthernWestern", {-70.55, -33.6, -70.3, -33.3}, snap(spacing(0.05, 0.05)), snapped, snapped},
    // Beyond 65536 a float32 holds no finer steps than 2^-7.
    {"LongitudesTooLargeForFloat32",
     {100000.3, 0, 100001, 1},
     snap(spacing(0.01, 0.01)),
     snapped,
     exact_switch},
};

// The lambda turns the case name into the test name, so names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ComposeGridSnaps, testing::ValuesIn(snap_cases),
                         [](const testing::TestParamInfo<SnapCase>& i) { return i.param.name; });

TEST(ComposeGridSnaps, SmallestDenominatorWithinHalfAPercent) {
  // 0.0007 * 2^15 = 22.94: 23 / 2^15 is 0.27 % off, while no coarser
  // fraction (11 / 2^14 is 4 % off) comes within 0.5 %.
  ComposedGrid g;
  std::string error;
  ASSERT_TRUE(compose_grid(from_50_17, snap(spacing(0.25, 0.0007)), &g, &error)) << error;
  EXPECT_EQ(g.kelvane.dlat, 23.0f / 32768);
  // 50.17 * 32768 = 1643970.56, and rounding up moves the corner north, so the first row asked for
  // stays covered.
  EXPECT_EQ(g.kelvane.upper_left_lat, 1643971.0f / 32768);  // 50.17 rounded up to 2^-15
  EXPECT_EQ(g.kelvane.nlat, 998);
  EXPECT_EQ(g.snapping.lat.asked.count, 1000);
  // The top edge lies half a spacing above the first node, and half of 23 / 32768 is 23 / 65536.
  EXPECT_EQ(g.raster.top, 1643971.0 / 32768 + 23.0 / 65536);
  EXPECT_EQ(g.raster.dlat, 23.0 / 32768);
}

TEST(SnappingReport, SaysWhatChanged) {
  ComposedGrid g;
  std::string error;
  ASSERT_TRUE(compose_grid(from_50_17, snap(spacing(0.25, 0.0007)), &g, &error)) << error;
  // The corner's shift counts from the float32 nearest to 50.17, which is 50.169998, hence 1.5e-05
  // and not the 1.3e-05 that the printed numbers suggest.
  EXPECT_EQ(snapping_report(g.snapping),
            "Spacing snapped: dlat 0.0007 -> 0.000701904296875 (+0.27 %) so that the grid "
            "positions stay exact in float32\n"
            "Corner snapped: lat 50.17 -> 50.170013427734375 (1.5e-05 degrees north)\n"
            "Node count: nlat 1000 -> 998\n");

  ASSERT_TRUE(compose_grid({-0.875, -0.875, 0.125, 0.125}, snap(spacing(0.25, 0.25)), &g, &error))
      << error;
  // Quarter degrees from this corner already step exactly, so even with snapping requested there
  // is nothing to report.
  EXPECT_EQ(snapping_report(g.snapping), "");
}

TEST(SnappingReport, SaysWhyExactPositionsAreAdded) {
  ComposedGrid g;
  std::string error;
  ASSERT_TRUE(compose_grid(from_minus_84_41, snap(spacing(0.0003, 0.125)), &g, &error)) << error;
  EXPECT_EQ(snapping_report(g.snapping),
            "Exact grid positions (/g) added: no dlon within 0.5 % of 0.0003 keeps the float32 "
            "running positions of 1000 longitude lines from -84.41 exact; as given they drift "
            "0.0025 degrees (8.2 spacings) from where the label puts them\n");

  ASSERT_TRUE(compose_grid(from_50_17, spacing(0.25, 0.0007), &g, &error)) << error;
  // Without snapping requested, the reason is the drift alone, with no word of a search for a
  // spacing; 0.0019 / 0.0007 gives the 2.7 spacings.
  EXPECT_EQ(snapping_report(g.snapping),
            "Exact grid positions (/g) added: the float32 running positions of dlat 0.0007 from "
            "lat 50.17 drift 0.0019 degrees (2.7 spacings) from where the label puts them\n");
}

struct ExactCase {
  std::string name;
  float first, step;
  int direction;
  int32_t n;
  bool exact;
};

void PrintTo(const ExactCase& c, std::ostream* os) {
  *os << c.name;
}

// Tests the library's own predicate against fixed answers, independently of running_sums_exact
// above.
class RunningPositionsExact : public testing::TestWithParam<ExactCase> {};

TEST_P(RunningPositionsExact, AsSteppedInFloat32) {
  const ExactCase& c = GetParam();
  EXPECT_EQ(running_positions_exact(c.first, c.step, c.direction, c.n), c.exact);
}

const ExactCase exact_cases[] = {
    {"QuarterDegrees", 50.0f, 0.25f, -1, 1000, true},
    {"CrossingZero", -0.9f, 0.25f, +1, 5, true},
    {"OneLine", 50.17f, 0.0007f, -1, 1, true},
    {"DriftingLatitudes", 50.17f, 0.0007f, -1, 1000, false},
    {"DriftingLongitudes", -84.41f, 0.0003f, +1, 1000, false},
    // 2^30 + 2^-30 is no double either: the step vanishes in the sum.
    {"StepLostInTheDoubleSum", 0x1p30f, 0x1p-30f, +1, 2, false},
    // -64 + 2^-18 has no neighbours below -64, where float32 steps are 2^-17.
    {"CoarserBinadeSouthwards", -0x1.fffffep5f, 0.25f, -1, 3, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, RunningPositionsExact, testing::ValuesIn(exact_cases),
                         [](const testing::TestParamInfo<ExactCase>& i) { return i.param.name; });

}  // namespace
