// Grids in a projected CRS made natively: the geotransform and CRS exactly as
// asked, and the values node for node those of the library's planar grid of
// the same contours as offsets from the grid's north-west node.
#include <gtest/gtest.h>
#include <ogr_spatialref.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kelprep_test_support.h"
#include "kelvane/kelvane.h"
#include "ogr_fixtures.h"
#include "raster_fixtures.h"

namespace kelvane {
namespace {

constexpr int utm = 32617;

// Elliptic rings round (500 km, 4400 km) in UTM zone 17N, as (x, y) lines
// with their elevations: ring k of half-axes 20 km x 14 km times (6 - k) / 6.
struct Ring {
  std::vector<std::pair<double, double>> points;
  int elevation;
};
std::vector<Ring> utm_rings() {
  std::vector<Ring> rings;
  for (int k = 0; k < 6; ++k) {
    Ring ring{{}, 200 + 20 * k};
    const double r = 20000.0 * (6 - k) / 6;
    for (int i = 0; i <= 72; ++i) {
      const double a = 2 * M_PI * i / 72;
      ring.points.push_back(
          {std::round(500000.0 + r * std::cos(a)), std::round(4400000.0 + 0.7 * r * std::sin(a))});
    }
    rings.push_back(ring);
  }
  return rings;
}

// The rings in the layer's CRS: as they are (UTM), or in WGS 84
// longitude/latitude, which kelprep transforms back.
void write_rings(const std::string& path, int epsg) {
  OGRSpatialReference from, to;
  from.importFromEPSG(utm);
  to.importFromEPSG(4326);
  to.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  std::unique_ptr<OGRCoordinateTransformation> t(OGRCreateCoordinateTransformation(&from, &to));
  FixtureLayer layer;
  layer.epsg = epsg;
  for (Ring ring : utm_rings()) {
    if (epsg != utm) {
      for (auto& [x, y] : ring.points) ASSERT_TRUE(t->Transform(1, &x, &y));
    }
    layer.features.push_back({line_wkt(ring.points), std::to_string(ring.elevation)});
  }
  write_fixture(path, "GPKG", {layer});
}

// The library's planar grid of the rings on the raster grid gt (w x h),
// relaxed by relax steps, with the spline border on request.
std::vector<float> library_grid(int epsg, const std::array<double, 6>& gt, int w, int h,
                                int relax = 0, bool border = false) {
  OGRSpatialReference from, to;
  from.importFromEPSG(4326);
  from.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  to.importFromEPSG(utm);
  std::unique_ptr<OGRCoordinateTransformation> t(OGRCreateCoordinateTransformation(&to, &from));
  std::unique_ptr<OGRCoordinateTransformation> back(OGRCreateCoordinateTransformation(&from, &to));
  const double x0 = gt[0] + gt[1] / 2, y0 = gt[3] + gt[5] / 2;
  ContourSet set;
  for (const Ring& ring : utm_rings()) {
    std::vector<LatLon> points;
    for (auto [x, y] : ring.points) {
      if (epsg != utm) {
        // As the fixture holds it (every digit written), and back, as kelprep
        // reads it.
        t->Transform(1, &x, &y);
        back->Transform(1, &x, &y);
      }
      points.push_back({float(y - y0), float(x - x0)});
    }
    set.add_line(ring.elevation, points.data(), points.size());
  }
  GridSpec spec;
  spec.coordinates = Coordinates::planar;
  spec.dlon = float(gt[1]);
  spec.dlat = float(-gt[5]);
  spec.cols = w;
  spec.rows = h;
  spec.relax_iterations = relax;
  spec.border = border;
  return grid(set, spec).values;
}

struct NativeCase {
  const char* name;
  int layer_epsg;
  std::vector<std::string> grid_args;
  std::array<double, 6> geotransform;
  int width, height;
  int relax = 0;  // -relax K among grid_args
};

const NativeCase native_cases[] = {
    {"extent and spacing",
     utm,
     {"-t_srs", "EPSG:32617", "-te", "478000", "4384000", "522000", "4416000", "-tr", "500", "250"},
     {478000, 500, 0, 4416000, 0, -250},
     88,
     128},
    {"the layer's extent, aligned",
     utm,
     {"-t_srs", "EPSG:32617", "-tr", "300", "300", "-tap"},
     {480000, 300, 0, 4414200, 0, -300},
     134,
     94},
    {"node counts, from longitude/latitude",
     4326,
     {"-t_srs", "EPSG:32617", "-te", "480000.5", "4386000.25", "520000.5", "4414000.25", "-ts",
      "50", "35"},
     {480000.5, 800, 0, 4414000.25, 0, -800},
     50,
     35},
    {"relaxed",
     utm,
     {"-t_srs", "EPSG:32617", "-te", "478000", "4384000", "522000", "4416000", "-tr", "500", "250",
      "-relax", "40"},
     {478000, 500, 0, 4416000, 0, -250},
     88,
     128,
     40},
};

TEST(KelprepNative, GridsInTheProjectedCrsAsAsked) {
  for (const NativeCase& c : native_cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    write_rings(dir.file("in.gpkg"), c.layer_epsg);
    std::vector<std::string> args{"-a", "elev"};
    args.insert(args.end(), c.grid_args.begin(), c.grid_args.end());
    for (const char* a : {"-run", "-batch", "-q", "-o", "hill.tif", "in.gpkg", "hill"})
      args.push_back(a);
    const RunResult r = run_kelprep(args, dir);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const RasterRead tif = read_raster(dir.file("hill.tif"));
    EXPECT_EQ(tif.epsg, utm);
    EXPECT_EQ(tif.geotransform, c.geotransform);
    ASSERT_EQ(tif.width, c.width);
    ASSERT_EQ(tif.height, c.height);
    const std::vector<float> expected =
        library_grid(c.layer_epsg, c.geotransform, c.width, c.height, c.relax);
    int64_t valued = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
      ASSERT_EQ(tif.values[i], expected[i]) << "node " << i;
      valued += expected[i] != nodata;
    }
    EXPECT_GT(valued, int64_t(expected.size()) / 3);
  }
}

// -like of a UTM raster: its own nodes in its own CRS, however oddly placed,
// with no warp for -r to shape.
TEST(KelprepNative, LikeOfAUtmRasterLandsOnItsNodes) {
  TempDir dir;
  write_rings(dir.file("in.gpkg"), utm);
  const std::array<double, 6> gt{481234.125, 30.5, 0, 4411111.75, 0, -29.25};
  write_raster(dir.file("like.tif"), utm, gt, 1200, 900, 0.0f);
  const RunResult r = run_kelprep({"-a", "elev", "-like", "like.tif", "-r", "cubic", "-run",
                                   "-batch", "-o", "hill.tif", "in.gpkg", "hill"},
                                  dir);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("gridded in it natively"), std::string::npos) << r.out;
  EXPECT_EQ(r.err.find("Warping"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("kelprep: warning: -r cubic is passed over: the grid is made natively in "
                       "'WGS 84 / UTM zone 17N', and nothing is warped\n"),
            std::string::npos)
      << r.err;
  const RasterRead tif = read_raster(dir.file("hill.tif"));
  EXPECT_EQ(tif.epsg, utm);
  EXPECT_EQ(tif.geotransform, gt);
  ASSERT_EQ(tif.width, 1200);
  ASSERT_EQ(tif.height, 900);
  EXPECT_EQ(tif.values, library_grid(utm, gt, 1200, 900));
}

// -border on a native grid: on the layer's own extent the edges move inwards
// to the first rows and columns that cross two rings, as on a longitude/latitude
// grid, and the grid is the library's with the border on the inset nodes (as
// -te of the inset grid gives it);
// on a grid given by -te the edge that lacks data is named by its y and x.
TEST(KelprepNative, BorderFitsTheGridInItsUnits) {
  TempDir dir;
  write_rings(dir.file("in.gpkg"), utm);
  const RunResult r =
      run_kelprep({"-a", "elev", "-t_srs", "EPSG:32617", "-tr", "500", "500", "-border", "-run",
                   "-batch", "-o", "hill.tif", "in.gpkg", "hill"},
                  dir);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Border:     grid inset by 5 rows on the north, 5 rows on the south, 7 "
                       "columns on the west, 7 columns on the east, so that every edge crosses 3 "
                       "contour lines or more\n"
                       "Grid:       66 x 46 nodes, cells of 500 x 500, x 483500 to 516500, y "
                       "4388500 to 4411500 in 'WGS 84 / UTM zone 17N'"),
            std::string::npos)
      << r.out;
  const RasterRead tif = read_raster(dir.file("hill.tif"));
  const std::array<double, 6> gt{483500, 500, 0, 4411500, 0, -500};
  EXPECT_EQ(tif.geotransform, gt);
  ASSERT_EQ(tif.width, 66);
  ASSERT_EQ(tif.height, 46);
  EXPECT_EQ(tif.values, library_grid(utm, gt, 66, 46, 0, true));

  const RunResult given =
      run_kelprep({"-a",     "elev",    "-t_srs", "EPSG:32617", "-te",     "470000",  "4380000",
                   "530000", "4420000", "-tr",    "1000",       "1000",    "-border", "-run",
                   "-batch", "-q",      "-o",     "te.tif",     "in.gpkg", "te"},
                  dir);
  EXPECT_EQ(given.status, 1);
  EXPECT_EQ(given.out, "");
  EXPECT_EQ(given.err,
            "kelprep: -border: the north edge of the grid, y 4419500, crosses 0 contour lines; the "
            "spline border needs 3 on every edge. The rows of the grid that cross 3 or more reach "
            "from y 4411500 to y 4388500: give -te within them, or leave out -border\n");
  EXPECT_FALSE(std::filesystem::exists(dir.file("te.tif")));
}

// -snap serves kelvane's float32 running positions, which a native grid has
// none of: refused, not passed over.
TEST(KelprepNative, SnapIsRefused) {
  TempDir dir;
  write_rings(dir.file("in.gpkg"), utm);
  const RunResult r = run_kelprep({"-a", "elev", "-t_srs", "EPSG:32617", "-tr", "30.85", "30.85",
                                   "-snap", "-run", "-batch", "-o", "hill.tif", "in.gpkg", "hill"},
                                  dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "kelprep: -snap snaps a longitude/latitude grid for kelvane's float32 running "
            "positions; a grid in 'WGS 84 / UTM zone 17N' is made natively, every node exactly "
            "where the output raster puts it: leave out -snap\n");
  EXPECT_FALSE(std::filesystem::exists(dir.file("hill.tif")));
}

// The report gives the lines' extent in the grid's units as read, in double:
// northings of millions of metres keep their centimetres.
TEST(KelprepNative, ReportsTheExtentAsRead) {
  TempDir dir;
  FixtureLayer layer;
  layer.epsg = utm;
  for (Ring ring : utm_rings()) {
    for (auto& [x, y] : ring.points) x += 0.13, y += 0.13;
    layer.features.push_back({line_wkt(ring.points), std::to_string(ring.elevation)});
  }
  write_fixture(dir.file("in.gpkg"), "GPKG", {layer});
  const RunResult r = run_kelprep({"-a", "elev", "-t_srs", "EPSG:32617", "-tr", "500", "500",
                                   "-run", "-batch", "-o", "hill.tif", "in.gpkg", "hill"},
                                  dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Extent:     x 480000.13 to 520000.13, y 4386000.13 to 4414000.13\n"),
            std::string::npos)
      << r.out;
}

}  // namespace
}  // namespace kelvane
