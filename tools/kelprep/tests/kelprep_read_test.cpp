// kelprep on vector sources written through OGR: what it reads, transforms,
// converts and writes.
#include <gtest/gtest.h>

#include <cmath>

#include "data_set_reader.h"
#include "kelprep_test_support.h"
#include "ogr_fixtures.h"

using namespace kelvane;

namespace {

// The box must equal the minimum and maximum of the float32 points read back, with no tolerance:
// one that is merely wide enough fails too. A line without points fails at the first assertion,
// which leaves this helper only, so the calling test goes on.
void expect_box_encloses(const ReadBackLine& line) {
  ASSERT_FALSE(line.points.empty());
  float lon_min = line.points[0].lon, lon_max = lon_min;
  float lat_min = line.points[0].lat, lat_max = lat_min;
  for (const ReadBackPoint& p : line.points) {
    lon_min = std::min(lon_min, p.lon), lon_max = std::max(lon_max, p.lon);
    lat_min = std::min(lat_min, p.lat), lat_max = std::max(lat_max, p.lat);
  }
  EXPECT_EQ(line.lon_min, lon_min);
  EXPECT_EQ(line.lon_max, lon_max);
  EXPECT_EQ(line.lat_min, lat_min);
  EXPECT_EQ(line.lat_max, lat_max);
}

// Distance along the WGS 84 meridian from the equator to latitude lat_deg,
// by Simpson's rule, to place points of a UTM fixture independently of PROJ.
double meridian_arc(double lat_deg) {
  const double a = 6378137.0, f = 1.0 / 298.257223563, e2 = f * (2.0 - f);
  const double phi = lat_deg * M_PI / 180.0;
  // Simpson's rule takes the intervals in pairs, so this count must stay even.
  const int steps = 20000;
  const double h = phi / steps;
  double sum = 0.0;
  for (int i = 0; i <= steps; ++i) {
    const double s = std::sin(i * h);
    // The weights run 1, 4, 2, 4, ..., 2, 4, 1: the two ends count once, odd nodes four times and
    // inner even nodes twice.
    const double w = (i == 0 || i == steps) ? 1.0 : (i % 2 ? 4.0 : 2.0);
    sum += w * std::pow(1.0 - e2 * s * s, -1.5);
  }
  // The constant factor a (1 - e2) of the meridian's radius of curvature is left out of the loop
  // and applied here. For 50 degrees the result is about 5540847 m.
  return a * (1.0 - e2) * sum * h / 3.0;
}

// Four features give four lines, because the multi line becomes two and the point none. The points
// add up to 3 + 2 + 3 + 4 = 12.
TEST(KelprepRead, GeoJsonLinesMultiLinesAndRing) {
  TempDir dir;
  FixtureLayer layer;
  layer.features = {
      {"LINESTRING (5.5 49.5,5.75 49.625,6 49.75)", "100.4"},
      {"MULTILINESTRING ((6 50,6.25 50),(6.5 50,6.5 50.25,6.75 50.5))", "250.5"},
      {"LINESTRING (5.6 49.6,5.7 49.6,5.7 49.7,5.6 49.6)", "-0.5"},
      {"POINT (6 49)", "7"},
  };
  write_fixture(dir.file("lines.geojson"), "GeoJSON", {layer});

  const RunResult r = run_kelprep({"-a", "elev", "lines.geojson", "contours"}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  const ReadBackDataSet ds = read_data_set(dir.file("contours"));
  EXPECT_EQ(ds.hdr_count, 4);
  EXPECT_EQ(ds.bin_count, 4);
  EXPECT_EQ(ds.atr_entries, 4u);
  ASSERT_EQ(ds.lines.size(), 4u);

  // One decimal kept: the values are the elevations times 10; both parts of
  // the multi line carry its value.
  const int32_t attributes[] = {1004, 2505, 2505, -5};
  const size_t counts[] = {3, 2, 3, 4};
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(ds.lines[k].attribute, attributes[k]) << k;
    EXPECT_EQ(ds.lines[k].points.size(), counts[k]) << k;
    expect_box_encloses(ds.lines[k]);
  }
  // These coordinates are whole eighths of a degree and exact in float32, so they can be compared
  // for equality. The 5.7 of the ring is not exact, and is compared with the float nearest to it.
  EXPECT_EQ(ds.lines[0].points[1].lat, 49.625f);
  EXPECT_EQ(ds.lines[0].points[1].lon, 5.75f);
  EXPECT_EQ(ds.lines[2].points[1].lat, 50.25f);
  EXPECT_EQ(ds.lines[2].points[1].lon, 6.5f);
  const ReadBackLine& ring = ds.lines[3];
  EXPECT_EQ(ring.points.front().lat, ring.points.back().lat);
  EXPECT_EQ(ring.points.front().lon, ring.points.back().lon);
  EXPECT_EQ(ring.points[1].lon, 5.7f);

  // The point is still counted among the layer's features here; only the next message sets it
  // apart.
  EXPECT_NE(r.out.find("Layer 'contours' of 'lines.geojson': 4 features"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Passed over 1 feature without line geometry."), std::string::npos);
  EXPECT_NE(r.out.find("Lines:      4\n"), std::string::npos);
  EXPECT_NE(r.out.find("Points:     12\n"), std::string::npos);
  // The point at latitude 49 must not widen the extent, which is 1.25 by 1 degrees. The command
  // line checked at the end follows from it: 1.25 / 100 gives the spacing 0.0125, 1 / 0.0125 gives
  // 80 rows, and the first node lies half a cell inside, at 50.5 - 0.00625 = 50.49375 and 5.5 +
  // 0.00625 = 5.50625.
  EXPECT_NE(r.out.find("Extent:     longitude 5.5 to 6.75, latitude 49.5 to 50.5\n"),
            std::string::npos);
  EXPECT_NE(r.out.find("Elevations: -0.5 to 250.5\n"
                       "Z scale:    contour values are the elevations times 10, which keeps 1 "
                       "decimal\n"),
            std::string::npos)
      << r.out;
  // The file holds the inverse of the factor, which turns a contour value back into an elevation:
  // 1004 times 0.1 is 100.4.
  EXPECT_EQ(read_file(dir.file("contours.zscale")), "0.1\n");
  EXPECT_EQ(r.out.find("Transformed"), std::string::npos);
  // 100 by 80 cells of 1/100 of the longer side, nodes at their centres.
  EXPECT_NE(
      r.out.find("  kelvane contours contours 50.49375 5.50625 0.0125 0.0125 80 100 0.5 /g\n"),
      std::string::npos)
      << r.out;
}

TEST(KelprepRead, UtmGeoPackageIsTransformedToLonLat) {
  TempDir dir;
  // UTM scales distances on the central meridian by 0.9996 and counts northings from the equator,
  // so this is the northing of 50 N at easting 500000.
  const double n50 = 0.9996 * meridian_arc(50.0);
  FixtureLayer layer;
  layer.name = "utm";
  layer.epsg = 32632;  // WGS 84 / UTM zone 32N, central meridian 9 E
  layer.field_type = OFTInteger;
  layer.features = {{line_wkt({{500000.0, 0.0}, {500000.0, n50}, {600000.0, n50}}), "300"}};
  write_fixture(dir.file("utm.gpkg"), "GPKG", {layer});

  const RunResult r = run_kelprep({"-a", "elev", "utm.gpkg", "utm"}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Transformed to WGS 84 longitude/latitude."), std::string::npos);
  EXPECT_NE(r.out.find("WGS 84 / UTM zone 32N"), std::string::npos) << r.out;
  const ReadBackDataSet ds = read_data_set(dir.file("utm"));
  ASSERT_EQ(ds.lines.size(), 1u);
  const std::vector<ReadBackPoint>& p = ds.lines[0].points;
  ASSERT_EQ(p.size(), 3u);
  // Near 50 degrees neighbouring float32 values lie about 3.8e-6 apart, so a tolerance of 1e-6
  // lets only 50 itself pass for the second point's latitude. Near 9 degrees the step is about
  // 9.5e-7, and one step off still passes.
  EXPECT_NEAR(p[0].lat, 0.0, 1e-6);
  EXPECT_NEAR(p[0].lon, 9.0, 1e-6);
  EXPECT_NEAR(p[1].lat, 50.0, 1e-6);
  EXPECT_NEAR(p[1].lon, 9.0, 1e-6);
  // 100 km east of the central meridian at 50 N: about 1.4 degrees of
  // longitude, and a little south of the parallel, which curves away.
  EXPECT_NEAR(p[2].lon, 10.397, 0.005);
  EXPECT_LT(p[2].lat, 50.0);
  EXPECT_GT(p[2].lat, 49.98);
  // A whole elevation needs no decimals, so it is stored unscaled.
  EXPECT_EQ(ds.lines[0].attribute, 300);
}

TEST(KelprepRead, ElevationsFromZWithFactor) {
  TempDir dir;
  FixtureLayer layer;
  // The elevation texts are empty, which leaves the field unset, so the values can only come from
  // the Z coordinates.
  layer.features = {{"LINESTRING Z (6 49 123.45,6.1 49.1 123.45)", ""},
                    {"LINESTRING Z (6 49.5 -0.04,6.1 49.6 -0.04)", ""}};
  write_fixture(dir.file("z.geojson"), "GeoJSON", {layer});

  const RunResult r = run_kelprep({"-3d", "-z_multiply", "10", "z.geojson", "z"}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  const ReadBackDataSet ds = read_data_set(dir.file("z"));
  ASSERT_EQ(ds.lines.size(), 2u);
  // In decimetres, with their last decimal kept.
  EXPECT_EQ(ds.lines[0].attribute, 12345);
  EXPECT_EQ(ds.lines[1].attribute, -4);
  EXPECT_NE(r.out.find("Z units:    source elevation times 10; the grid is in these units."),
            std::string::npos)
      << r.out;
}

TEST(KelprepRead, TextElevationsThatReadAsNumbers) {
  TempDir dir;
  FixtureLayer layer;
  layer.field_type = OFTString;
  // Blanks around the number and an exponent must both be accepted: "1e2" reads as 100. Both
  // values are whole, so the attributes are the elevations themselves.
  layer.features = {{"LINESTRING (6 49,6.1 49.1)", " 42 "},
                    {"LINESTRING (6 49.5,6.1 49.6)", "1e2"}};
  write_fixture(dir.file("text.geojson"), "GeoJSON", {layer});

  const RunResult r = run_kelprep({"-a", "elev", "text.geojson", "text"}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  const ReadBackDataSet ds = read_data_set(dir.file("text"));
  ASSERT_EQ(ds.lines.size(), 2u);
  EXPECT_EQ(ds.lines[0].attribute, 42);
  EXPECT_EQ(ds.lines[1].attribute, 100);
}

TEST(KelprepRead, LargeLayerShowsProgress) {
  TempDir dir;
  FixtureLayer layer;
  for (int i = 0; i < 10000; ++i) {
    const double lat = 49.0 + i * 1e-4;
    layer.features.push_back({line_wkt({{6.0, lat}, {6.1, lat}}), std::to_string(i % 7)});
  }
  write_fixture(dir.file("many.gpkg"), "GPKG", {layer});
  const RunResult r = run_kelprep({"-a", "elev", "many.gpkg", "many"}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  // The whole of standard error is compared, so any additional warning fails the test as well as a
  // changed progress line.
  EXPECT_EQ(r.err,
            "Reading 'contours': 0...10...20...30...40...50...60...70...80...90...100 - done.\n");
  // This run writes to the same base name as the one before, so it also has to succeed over an
  // existing data set.
  const RunResult quiet = run_kelprep({"-q", "-a", "elev", "many.gpkg", "many"}, dir);
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");
}

TEST(KelprepRead, NamedLayerAndStatedLonLat) {
  TempDir dir;
  FixtureLayer first, second;
  first.name = "first";
  first.features = {{"LINESTRING (6 49,6.1 49.1)", "1"}};
  second.name = "second";
  // Zero writes the layer without a CRS; -lonlat below then states what its coordinates are.
  second.epsg = 0;
  second.features = {{"LINESTRING (7 48,7.5 48.5)", "2"}};
  write_fixture(dir.file("two.gpkg"), "GPKG", {first, second});

  const RunResult r =
      run_kelprep({"-l", "second", "-lonlat", "-a", "elev", "two.gpkg", "two"}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  const ReadBackDataSet ds = read_data_set(dir.file("two"));
  ASSERT_EQ(ds.lines.size(), 1u);
  // The value 2 shows that the second layer was read, since the first holds only 1.
  EXPECT_EQ(ds.lines[0].attribute, 2);
  EXPECT_EQ(ds.lines[0].points[1].lon, 7.5f);
  EXPECT_EQ(ds.lines[0].points[1].lat, 48.5f);
}

// A closed line of 70000 points becomes three pieces of at most 32767 points
// that share their joining points, hold every segment of the line in order,
// and still close on the first point.
TEST(KelprepRead, LongRingIsSplitIntoJoinedPieces) {
  TempDir dir;
  const int n = 70000;
  std::vector<std::pair<double, double>> ring;
  // One point fewer than n is computed, as the closing point is a copy of the first. Computing it
  // at a full turn could differ in the last digits and leave the ring open.
  for (int i = 0; i < n - 1; ++i) {
    const double t = 2.0 * M_PI * i / (n - 1);
    ring.push_back({6.0 + 0.1 * std::cos(t), 49.5 + 0.1 * std::sin(t)});
  }
  ring.push_back(ring.front());
  FixtureLayer layer;
  layer.features = {{line_wkt(ring), "200"}};
  write_fixture(dir.file("ring.gpkg"), "GPKG", {layer});

  const RunResult r = run_kelprep({"-a", "elev", "ring.gpkg", "ring"}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Split 1 line of more than 32767 points into pieces."), std::string::npos);
  EXPECT_NE(r.out.find("Lines:      3\n"), std::string::npos);
  const ReadBackDataSet ds = read_data_set(dir.file("ring"));
  ASSERT_EQ(ds.lines.size(), 3u);
  EXPECT_EQ(ds.lines[0].points.size(), 32767u);
  EXPECT_EQ(ds.lines[1].points.size(), 32767u);
  // Each piece after the first repeats one joining point, so two full pieces use up 2 * 32766
  // points before the last begins. It has 70000 - 65532 = 4468 points, the joint included.
  EXPECT_EQ(ds.lines[2].points.size(), size_t(n - 2 * 32766));

  std::vector<ReadBackPoint> joined;
  for (size_t k = 0; k < ds.lines.size(); ++k) {
    const ReadBackLine& piece = ds.lines[k];
    EXPECT_EQ(piece.attribute, 200);
    expect_box_encloses(piece);
    // At this stage joined ends with the last point of the piece before, which the new piece has
    // to start on.
    if (k > 0) {
      EXPECT_EQ(piece.points.front().lat, joined.back().lat);
      EXPECT_EQ(piece.points.front().lon, joined.back().lon);
    }
    // The joint is already in the list, so later pieces are added without their first point. The
    // total is then 32767 + 32766 + 4467 = 70000 again.
    joined.insert(joined.end(), piece.points.begin() + (k > 0 ? 1 : 0), piece.points.end());
  }
  ASSERT_EQ(joined.size(), size_t(n));
  for (int i = 0; i < n; ++i) {
    // The fixture text keeps every digit of the doubles, so rounding the original coordinates to
    // float32 must give exactly the stored ones. The assertion stops at the first mismatch instead
    // of reporting thousands.
    ASSERT_EQ(joined[i].lat, float(ring[i].second)) << i;
    ASSERT_EQ(joined[i].lon, float(ring[i].first)) << i;
  }
  EXPECT_EQ(joined.front().lat, joined.back().lat);
  EXPECT_EQ(joined.front().lon, joined.back().lon);
}

}  // namespace
