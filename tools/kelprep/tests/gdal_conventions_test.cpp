// kelprep's grids against GDAL's own: the same -te with -tr, -ts or -tap
// gives the size and geotransform that gdalwarp gives, and -like lands on the
// nodes of the raster it names.
#include <gtest/gtest.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ostream>

#include "data_set_reader.h"
#include "grid_command.h"
#include "kelprep_test_support.h"
#include "ogr_fixtures.h"
#include "raster_fixtures.h"

using namespace kelvane;

namespace {

std::string exact(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

std::array<double, 6> geotransform_of(const RasterGrid& g) {
  return {g.left, g.dlon, 0.0, g.top, 0.0, -g.dlat};
}

// The grid that gdalwarp makes of a world raster for the request.
RasterRead gdalwarp_grid(const GeoExtent& e, const GridRequest& r, const TempDir& dir) {
  write_raster(dir.file("world.tif"), 4326, {-180, 10, 0, 90, 0, -10}, 36, 18, 1.0f);
  std::vector<std::string> args{"-q",
                                "-of",
                                "VRT",
                                "-te",
                                exact(e.lon_min),
                                exact(e.lat_min),
                                exact(e.lon_max),
                                exact(e.lat_max)};
  if (r.sizing == GridSizing::spacing) {
    args.insert(args.end(), {"-tr", exact(r.dlon), exact(r.dlat)});
    if (r.tap) args.push_back("-tap");
  } else {
    args.insert(args.end(), {"-ts", std::to_string(r.nlon), std::to_string(r.nlat)});
  }
  args.insert(args.end(), {"world.tif", "warped.vrt"});
  const RunResult run = run_program(GDALWARP_PROGRAM, args, dir.path().string(), "");
  if (run.status != 0) ADD_FAILURE() << "gdalwarp: " << run.err;
  return read_raster(dir.file("warped.vrt"));
}

struct WarpCase {
  std::string name;
  GeoExtent extent;
  GridRequest request;
};

void PrintTo(const WarpCase& c, std::ostream* os) {
  *os << c.name;
}

GridRequest spacing(double dlon, double dlat, bool tap = false) {
  GridRequest r{GridSizing::spacing, dlon, dlat, 0, 0};
  r.tap = tap;
  return r;
}
GridRequest count(int32_t nlon, int32_t nlat) {
  return {GridSizing::node_count, 0, 0, nlon, nlat};
}

class GdalwarpGrid : public testing::TestWithParam<WarpCase> {};

TEST_P(GdalwarpGrid, SameSizeAndGeotransform) {
  const WarpCase& c = GetParam();
  TempDir dir;
  const RasterRead reference = gdalwarp_grid(c.extent, c.request, dir);
  RasterGrid g;
  std::string error;
  ASSERT_TRUE(raster_grid_for(c.extent, c.request, &g, &error)) << error;
  EXPECT_EQ(g.nlon, reference.width);
  EXPECT_EQ(g.nlat, reference.height);
  EXPECT_EQ(geotransform_of(g), reference.geotransform);
}

const WarpCase warp_cases[] = {
    {"East", {5.7, 49.4, 6.506, 50.2}, spacing(0.002, 0.002)},
    {"HalfACellOver", {5.7, 49.4, 6.507, 50.2}, spacing(0.002, 0.002)},
    {"West", {-84.41, 40, -84.11, 40.5}, spacing(0.0003, 0.125)},
    {"WestFractionalCells", {-6.0, 49.0, -5.0, 50.0}, spacing(0.3, 0.3)},
    {"TwoAndAHalfCells", {-6.0, 49.0, -5.0, 50.0}, spacing(0.4, 0.4)},
    {"SouthWest", {-70.55, -33.6, -70.3, -33.3}, spacing(0.007, 0.003)},
    {"AcrossBothZeros", {-0.37, -0.21, 0.45, 0.33}, spacing(0.011, 0.013)},
    {"TapEast", {5.7, 49.4, 6.506, 50.2}, spacing(0.003, 0.007, true)},
    {"TapWest", {-5.7, 49.4, -4.9, 50.2}, spacing(0.003, 0.007, true)},
    {"TapSouthWest", {-70.55, -33.61, -70.3, -33.3}, spacing(0.01, 0.02, true)},
    {"Counts", {5.7, 49.4, 6.5, 50.2}, count(333, 77)},
    {"CountsWest", {-120.3, 33.1, -117.9, 35.7}, count(25, 27)},
};

INSTANTIATE_TEST_SUITE_P(Cases, GdalwarpGrid, testing::ValuesIn(warp_cases),
                         [](const testing::TestParamInfo<WarpCase>& i) { return i.param.name; });

// The words of the command line that kelprep printed, program name dropped.
std::vector<std::string> composed_arguments(const std::string& out) {
  const std::string head = "kelvane command line:\n  kelvane ";
  const size_t at = out.find(head);
  std::vector<std::string> words;
  if (at == std::string::npos) return words;
  const size_t start = at + head.size();
  std::string line = out.substr(start, out.find('\n', start) - start);
  for (size_t p = 0; p < line.size();) {
    const size_t space = line.find(' ', p);
    words.push_back(line.substr(p, space - p));
    if (space == std::string::npos) break;
    p = space + 1;
  }
  return words;
}

// The output raster carries the grid gdalwarp would make, and kelvane
// computes its cell centres.
TEST(KelprepGrid, OutputRasterHasGdalwarpsGrid) {
  TempDir dir;
  FixtureLayer layer;
  layer.features = hill_contours(-84.26, 40.25, 0.2, 4, 100, 10);
  write_fixture(dir.file("hill.gpkg"), "GPKG", {layer});
  const GeoExtent e{-84.41, 40.05, -84.11, 40.45};
  const RunResult r =
      run_kelprep({"-a", "elev", "-te", "-84.41", "40.05", "-84.11", "40.45", "-tr", "0.003",
                   "0.004", "-run", "-batch", "-o", "grid.tif", "hill.gpkg", "hill"},
                  dir);
  ASSERT_EQ(r.status, 0) << r.err;
  const RasterRead reference = gdalwarp_grid(e, spacing(0.003, 0.004), dir);
  const RasterRead tif = read_raster(dir.file("grid.tif"));
  EXPECT_EQ(tif.driver, "GTiff");
  EXPECT_EQ(tif.width, reference.width);
  EXPECT_EQ(tif.height, reference.height);
  EXPECT_EQ(tif.geotransform, reference.geotransform);
  EXPECT_EQ(tif.epsg, 4326);
  EXPECT_TRUE(tif.has_no_data);
  EXPECT_EQ(tif.no_data, -9999.0);

  const std::vector<std::string> args = composed_arguments(r.out);
  ASSERT_GE(args.size(), 9u) << r.out;
  EXPECT_EQ(std::strtof(args[2].c_str(), nullptr), float(40.45 - 0.004 / 2));
  EXPECT_EQ(std::strtof(args[3].c_str(), nullptr), float(-84.41 + 0.003 / 2));
  EXPECT_EQ(args[6], std::to_string(reference.height));
  EXPECT_EQ(args[7], std::to_string(reference.width));
  // kelvane's own .vrt describes the same grid, from its float32 numbers.
  const RasterRead vrt = read_raster(dir.file("grid.vrt"));
  for (int i = 0; i < 6; ++i)
    EXPECT_NEAR(vrt.geotransform[i], reference.geotransform[i], 1e-5) << i;
  EXPECT_EQ(vrt.values, tif.values);
}

// -like on the elevation model that the shipped contours were drawn from:
// the output raster has its nodes, exactly.
TEST(KelprepLike, LandsOnTheNodesOfALonLatRaster) {
  TempDir dir;
  const std::string examples = KELVANE_EXAMPLES;
  const RunResult r =
      run_kelprep({"-a", "elev", "-like", examples + "/luxembourg_elev.tif", "-run", "-batch", "-o",
                   "lux.tif", examples + "/luxembourg_contours.gpkg", "lux"},
                  dir);
  ASSERT_EQ(r.status, 0) << r.err;
  const RasterRead model = read_raster(examples + "/luxembourg_elev.tif");
  const RasterRead tif = read_raster(dir.file("lux.tif"));
  EXPECT_EQ(tif.width, model.width);
  EXPECT_EQ(tif.height, model.height);
  EXPECT_EQ(tif.geotransform, model.geotransform);
  const std::vector<std::string> args = composed_arguments(r.out);
  ASSERT_GE(args.size(), 9u) << r.out;
  const std::array<double, 6>& gt = model.geotransform;
  EXPECT_EQ(std::strtof(args[2].c_str(), nullptr), float(gt[3] + gt[5] / 2));
  EXPECT_EQ(std::strtof(args[3].c_str(), nullptr), float(gt[0] + gt[1] / 2));
  // Node for node, the grid follows the model to well within the contours'
  // interval of 25 m.
  int64_t compared = 0;
  double sum_sq = 0.0;
  for (size_t i = 0; i < tif.values.size(); ++i) {
    const float m = model.values[i], v = tif.values[i];
    if (m == float(model.no_data) || v == -9999.0f) continue;
    ++compared;
    sum_sq += double(v - m) * double(v - m);
  }
  EXPECT_GT(compared, 4000);
  EXPECT_LT(std::sqrt(sum_sq / compared), 8.0);
}

// -like on a raster in UTM: the grid is computed in WGS 84 over its extent
// and the output raster warped onto its nodes.
TEST(KelprepLike, WarpsOntoTheNodesOfAProjectedRaster) {
  TempDir dir;
  const std::string examples = KELVANE_EXAMPLES;
  // 60 x 50 cells of 500 m in UTM zone 32N over the middle of Luxembourg.
  const std::array<double, 6> gt{280000, 500, 0, 5530000, 0, -500};
  write_raster(dir.file("utm.tif"), 32632, gt, 60, 50, 0.0f);
  const RunResult r =
      run_kelprep({"-a", "elev", "-like", "utm.tif", "-r", "bilinear", "-run", "-batch", "-o",
                   "lux.tif", examples + "/luxembourg_contours.gpkg", "lux"},
                  dir);
  ASSERT_EQ(r.status, 0) << r.err;
  const RasterRead tif = read_raster(dir.file("lux.tif"));
  EXPECT_EQ(tif.width, 60);
  EXPECT_EQ(tif.height, 50);
  EXPECT_EQ(tif.geotransform, gt);
  EXPECT_EQ(tif.epsg, 32632);
  int64_t valued = 0;
  for (float v : tif.values)
    if (v != -9999.0f) {
      ++valued;
      EXPECT_GE(v, 150.0f);
      EXPECT_LE(v, 525.0f);
    }
  EXPECT_GT(valued, 2000);
}

// -like on a raster in another longitude/latitude CRS (NAD27): the lines are
// transformed into it and gridded on its own nodes, written in it, unwarped.
TEST(KelprepLike, GridsOnTheNodesOfARasterInAnotherDatum) {
  TempDir dir;
  FixtureLayer layer;
  layer.features = hill_contours(-81.0, 40.0, 0.2, 6, 200, 20);
  write_fixture(dir.file("in.gpkg"), "GPKG", {layer});
  const std::array<double, 6> gt{-81.25, 0.005, 0, 40.25, 0, -0.005};
  write_raster(dir.file("nad27.tif"), 4267, gt, 100, 100, 0.0f);
  const RunResult r = run_kelprep(
      {"-a", "elev", "-like", "nad27.tif", "-run", "-batch", "-o", "hill.tif", "in.gpkg", "hill"},
      dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("Warping"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("Transformed to NAD27 longitude/latitude.\n"), std::string::npos) << r.out;
  const RasterRead tif = read_raster(dir.file("hill.tif"));
  EXPECT_EQ(tif.geotransform, gt);
  EXPECT_EQ(tif.epsg, 4267);
  EXPECT_EQ(read_raster(dir.file("hill.vrt")).epsg, 4267);
  EXPECT_GT(
      std::count_if(tif.values.begin(), tif.values.end(), [](float v) { return v >= 200.0f; }),
      2000);

  // The data set holds the lines in NAD27.
  double lon = 0, lat = 0;
  const std::string& wkt = layer.features.front().wkt;
  ASSERT_EQ(std::sscanf(wkt.c_str() + wkt.find('(') + 1, "%lf %lf", &lon, &lat), 2);
  OGRSpatialReference wgs84, nad27;
  wgs84.importFromEPSG(4326);
  nad27.importFromEPSG(4267);
  wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  nad27.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  std::unique_ptr<OGRCoordinateTransformation> t(OGRCreateCoordinateTransformation(&wgs84, &nad27));
  ASSERT_TRUE(t && t->Transform(1, &lon, &lat));
  const ReadBackDataSet ds = read_data_set(dir.file("hill"));
  ASSERT_FALSE(ds.lines.empty());
  EXPECT_EQ(ds.lines.front().points.front().lon, float(lon));
  EXPECT_EQ(ds.lines.front().points.front().lat, float(lat));
}

}  // namespace

namespace {

// -like on a raster in polar stereographic over the North Pole: the WGS 84
// grid that the warper suggests for it (for kelvane's command line), padded
// by a cell, would reach past latitude 90 and longitude 180; it stays on the
// globe. The output raster is gridded natively on the raster's own nodes.
TEST(KelprepLike, KeepsTheGridOfAPolarRasterOnTheGlobe) {
  TempDir dir;
  // 100 x 100 cells of 10 km round the pole, in NSIDC sea ice polar
  // stereographic north.
  const std::array<double, 6> gt{-500000, 10000, 0, 500000, 0, -10000};
  write_raster(dir.file("polar.tif"), 3413, gt, 100, 100, 0.0f);
  FixtureLayer layer;
  for (const double lat : {83.5, 85.0, 86.5, 88.0, 89.5}) {
    std::vector<std::pair<double, double>> ring;
    for (int lon = -180; lon <= 180; lon += 2) ring.push_back({double(lon), lat});
    layer.features.push_back({line_wkt(ring), std::to_string(int(lat * 10))});
  }
  write_fixture(dir.file("arctic.gpkg"), "GPKG", {layer});
  const RunResult r =
      run_kelprep({"-a", "elev", "-like", "polar.tif", "arctic.gpkg", "arctic"}, dir);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("beyond a pole"), std::string::npos) << r.out;
  const size_t grid = r.out.find("Grid:       ");
  ASSERT_NE(grid, std::string::npos) << r.out;
  double lon_min = 0, lon_max = 0, lat_min = 0, lat_max = 0;
  ASSERT_EQ(std::sscanf(r.out.c_str() + r.out.find(", longitude ", grid),
                        ", longitude %lf to %lf, latitude %lf to %lf", &lon_min, &lon_max, &lat_min,
                        &lat_max),
            4)
      << r.out;
  EXPECT_GE(lon_min, -180.0);
  EXPECT_LE(lon_max, 180.0);
  EXPECT_LE(lat_max, 90.0);
  EXPECT_GT(lat_max, 89.0);
  const RunResult native = run_kelprep({"-a", "elev", "-like", "polar.tif", "-run", "-batch", "-o",
                                        "arctic.tif", "arctic.gpkg", "arctic"},
                                       dir);
  ASSERT_EQ(native.status, 0) << native.out << native.err;
  const RasterRead tif = read_raster(dir.file("arctic.tif"));
  EXPECT_EQ(tif.epsg, 3413);
  EXPECT_EQ(tif.geotransform, gt);
  EXPECT_NE(tif.at(50, 50), -9999.0f);  // next to the pole
}

}  // namespace
