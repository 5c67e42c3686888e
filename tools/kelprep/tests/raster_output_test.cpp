// kelprep -run's output raster: named by -o and -of, in the elevations' own
// units, warped by GDAL into another coordinate system, holes filled on
// request; and kelvane's own .vrt with the matching scale.
#include "raster_output.h"

#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <ostream>

#include "kelprep_test_support.h"
#include "kelvane/node_fill.h"
#include "ogr_fixtures.h"
#include "raster_fixtures.h"

using namespace kelvane;

namespace {

struct PlanCase {
  std::string name;
  std::string o, of;
  bool run;
  std::string kelvane_name, raster_path, driver;  // driver "" for none
};

void PrintTo(const PlanCase& c, std::ostream* os) {
  *os << c.name;
}

class PlanOutput : public testing::TestWithParam<PlanCase> {};

TEST_P(PlanOutput, NamesAndDriver) {
  const PlanCase& c = GetParam();
  GDALAllRegister();
  KelprepOptions o;
  o.data_set = "ds";
  o.output_name = c.o;
  o.raster.format = c.of;
  o.run = c.run;
  OutputPlan p;
  std::string error;
  ASSERT_TRUE(plan_output(o, &p, &error)) << error;
  EXPECT_EQ(p.kelvane_name, c.kelvane_name);
  EXPECT_EQ(p.raster_path, c.raster_path);
  EXPECT_EQ(p.driver, c.driver);
}

const PlanCase plan_cases[] = {
    {"Default", "", "", false, "ds", "", ""},
    {"KelvaneName", "out", "", false, "out", "", ""},
    {"UnknownExtensionIsAName", "out.v2", "", false, "out.v2", "", ""},
    {"KelvanesOwnVrt", "sub/out.vrt", "", false, "sub/out", "", ""},
    {"GeoTiffByExtension", "sub/dem.tif", "", true, "sub/dem", "sub/dem.tif", "GTiff"},
    {"ExtensionInCapitals", "dem.TIF", "", true, "dem", "dem.TIF", "GTiff"},
    {"ErdasImagine", "dem.img", "", true, "dem", "dem.img", "HFA"},
    {"AsciiGrid", "dem.asc", "", true, "dem", "dem.asc", "AAIGrid"},
    {"DotInADirectory", "a.b/dem", "", false, "a.b/dem", "", ""},
    {"FormatNamesTheDriver", "dem.tif", "COG", true, "dem", "dem.tif", "COG"},
    {"FormatWithoutName", "", "GTiff", true, "ds", "ds.tif", "GTiff"},
    {"FormatWithNameWithoutExtension", "dem", "gtiff", true, "dem", "dem", "GTiff"},
};

INSTANTIATE_TEST_SUITE_P(Cases, PlanOutput, testing::ValuesIn(plan_cases),
                         [](const testing::TestParamInfo<PlanCase>& i) { return i.param.name; });

// Contours every 2.5 m: the data set keeps the halves, kelvane's .vrt says
// how to read them, and the GeoTIFF holds metres.
TEST(KelprepRaster, DecimalElevationsComeBackInTheirUnits) {
  TempDir dir;
  FixtureLayer layer;
  layer.features = hill_contours(6.25, 49.5, 0.2, 5, 2.5, 2.5);
  write_fixture(dir.file("in.gpkg"), "GPKG", {layer});
  const RunResult r = run_kelprep(
      {"-a", "elev", "-tr", "0.005", "0.005", "-run", "-batch", "-o", "dec.tif", "in.gpkg", "dec"},
      dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Elevations: 2.5 to 12.5\n"
                       "Z scale:    contour values are the elevations times 10, which keeps 1 "
                       "decimal\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(read_file(dir.file("dec.zscale")), "0.1\n");

  const RasterRead vrt = read_raster(dir.file("dec.vrt"));
  const RasterRead tif = read_raster(dir.file("dec.tif"));
  EXPECT_EQ(vrt.scale, 0.1);
  EXPECT_EQ(vrt.offset, 0.0);
  EXPECT_EQ(tif.scale, 1.0);
  ASSERT_EQ(tif.values.size(), vrt.values.size());
  float low = 1e9f, high = -1e9f;
  for (size_t i = 0; i < vrt.values.size(); ++i) {
    const float raw = vrt.values[i];
    if (raw == -9999.0f) {
      EXPECT_EQ(tif.values[i], -9999.0f);
      continue;
    }
    EXPECT_EQ(tif.values[i], float(double(raw) / 10.0)) << i;
    low = std::min(low, tif.values[i]);
    high = std::max(high, tif.values[i]);
  }
  // In metres: from the lowest contour to a little above the top one.
  EXPECT_GE(low, 2.5f);
  EXPECT_LT(low, 3.0f);
  EXPECT_GT(high, 12.5f);
  EXPECT_LT(high, 15.0f);
}

// The bilinear value of a north-up raster at (x, y) of its coordinate
// system, or NaN where a node around it has no value.
double bilinear(const RasterRead& g, double x, double y) {
  const double c = (x - g.geotransform[0]) / g.geotransform[1] - 0.5;
  const double r = (y - g.geotransform[3]) / g.geotransform[5] - 0.5;
  const int c0 = int(std::floor(c)), r0 = int(std::floor(r));
  if (c0 < 0 || r0 < 0 || c0 + 1 >= g.width || r0 + 1 >= g.height) return NAN;
  const double fc = c - c0, fr = r - r0;
  double v = 0.0;
  for (int dr = 0; dr < 2; ++dr)
    for (int dc = 0; dc < 2; ++dc) {
      const float z = g.at(c0 + dc, r0 + dr);
      if (z == -9999.0f) return NAN;
      v += z * (dc ? fc : 1 - fc) * (dr ? fr : 1 - fr);
    }
  return v;
}

TEST(KelprepRaster, WarpedIntoAnotherLonLatCrsWithinResamplingError) {
  TempDir dir;
  FixtureLayer layer;
  layer.features = hill_contours(-81.0, 40.0, 0.2, 6, 200, 20);
  write_fixture(dir.file("in.gpkg"), "GPKG", {layer});
  const RunResult r =
      run_kelprep({"-a", "elev", "-tr", "0.004", "0.004", "-of", "GTiff", "-t_srs", "EPSG:4267",
                   "-r", "bilinear", "-run", "-batch", "-o", "hill.tif", "in.gpkg", "hill"},
                  dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("Warping to 'NAD27': "
                       "0...10...20...30...40...50...60...70...80...90...100 - done.\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("Writing 'hill.tif': "
                       "0...10...20...30...40...50...60...70...80...90...100 - done.\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.out.find("Wrote raster 'hill.tif': GTiff, "), std::string::npos) << r.out;

  const RunResult info =
      run_program(GDALINFO_PROGRAM, {"-json", "hill.tif"}, dir.path().string(), "");
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("ID[\\\"EPSG\\\",4267]"), std::string::npos) << info.out;

  const RasterRead degrees = read_raster(dir.file("hill.vrt"));
  const RasterRead utm = read_raster(dir.file("hill.tif"));
  EXPECT_EQ(utm.epsg, 4267);
  // The steepest step between neighbouring nodes of the degree grid.
  double steepest = 0.0;
  for (int32_t row = 0; row < degrees.height; ++row)
    for (int32_t col = 0; col + 1 < degrees.width; ++col) {
      const float a = degrees.at(col, row), b = degrees.at(col + 1, row);
      if (a != -9999.0f && b != -9999.0f) steepest = std::max(steepest, double(std::fabs(a - b)));
    }
  ASSERT_GT(steepest, 0.0);

  OGRSpatialReference from, to;
  from.importFromEPSG(4267);
  from.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  to.importFromEPSG(4326);
  to.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  std::unique_ptr<OGRCoordinateTransformation> lonlat(
      OGRCreateCoordinateTransformation(&from, &to));
  ASSERT_TRUE(lonlat);
  int64_t compared = 0;
  double worst = 0.0;
  const std::array<double, 6>& gt = utm.geotransform;
  for (int32_t row = 0; row < utm.height; ++row)
    for (int32_t col = 0; col < utm.width; ++col) {
      const float v = utm.at(col, row);
      double x = gt[0] + (col + 0.5) * gt[1], y = gt[3] + (row + 0.5) * gt[5];
      ASSERT_TRUE(lonlat->Transform(1, &x, &y));
      const double expected = bilinear(degrees, x, y);
      if (v == -9999.0f || std::isnan(expected)) continue;
      ++compared;
      worst = std::max(worst, std::fabs(v - expected));
    }
  EXPECT_GT(compared, 1000);
  // GDAL's warper places its samples to within an eighth of a cell.
  EXPECT_LT(worst, 0.2 * steepest) << steepest;
}

// -fill on the shipped example: the holes inside the data and the margins
// round the country get values, every other node keeps kelvane's.
TEST(KelprepRaster, FillsTheNodesWithoutValue) {
  TempDir dir;
  const std::string examples = KELVANE_EXAMPLES;
  const RunResult r = run_kelprep({"-a", "elev", "-tr", "0.004", "0.004", "-fill", "-run", "-batch",
                                   "-o", "lux.tif", examples + "/luxembourg_contours.gpkg", "lux"},
                                  dir);
  ASSERT_EQ(r.status, 0) << r.err;
  const RasterRead vrt = read_raster(dir.file("lux.vrt"));
  const RasterRead tif = read_raster(dir.file("lux.tif"));
  const NodeFill plan = plan_node_fill(vrt.values.data(), vrt.width, vrt.height, -9999.0f);
  ASSERT_GT(plan.inside, 0);
  ASSERT_GT(plan.beyond, 0);
  EXPECT_NE(r.out.find("Filled " + std::to_string(plan.inside) +
                       " nodes without value inside the data and " + std::to_string(plan.beyond) +
                       " beyond it, up to the grid's edge within 100 cells of a value (GDAL's "
                       "fill-nodata)\n"),
            std::string::npos)
      << r.out;
  for (size_t i = 0; i < tif.values.size(); ++i) {
    if (plan.kind[i] == FillKind::valued)
      EXPECT_EQ(tif.values[i], vrt.values[i]) << i;
    else
      EXPECT_EQ(tif.values[i] != -9999.0f, plan.kind[i] != FillKind::out_of_reach) << i;
  }
}

TEST(KelprepRaster, CloudOptimisedWithCreationOptions) {
  TempDir dir;
  FixtureLayer layer;
  layer.features = hill_contours(6.25, 49.5, 0.2, 4, 100, 10);
  write_fixture(dir.file("in.gpkg"), "GPKG", {layer});
  const RunResult r = run_kelprep({"-a", "elev", "-of", "COG", "-co", "COMPRESS=DEFLATE", "-run",
                                   "-batch", "-o", "hill.tif", "in.gpkg", "hill"},
                                  dir);
  ASSERT_EQ(r.status, 0) << r.err;
  const RunResult info = run_program(GDALINFO_PROGRAM, {"hill.tif"}, dir.path().string(), "");
  EXPECT_NE(info.out.find("LAYOUT=COG"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("COMPRESSION=DEFLATE"), std::string::npos) << info.out;
  EXPECT_EQ(read_raster(dir.file("hill.tif")).values, read_raster(dir.file("hill.vrt")).values);
}

TEST(KelprepRaster, QuietLeavesKelvanesOutputAlone) {
  TempDir dir;
  FixtureLayer layer;
  layer.features = hill_contours(6.25, 49.5, 0.2, 4, 100, 10);
  write_fixture(dir.file("in.gpkg"), "GPKG", {layer});
  const RunResult prepared = run_kelprep({"-q", "-a", "elev", "in.gpkg", "hill"}, dir);
  EXPECT_EQ(prepared.status, 0);
  EXPECT_EQ(prepared.out, "");
  EXPECT_EQ(prepared.err, "");
  EXPECT_TRUE(file_exists(dir.file("hill.atr")));

  const RunResult run =
      run_kelprep({"-q", "-a", "elev", "-run", "-batch", "-o", "hill.tif", "in.gpkg", "hill"}, dir);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out.find("Layer '"), std::string::npos);
  EXPECT_EQ(run.out.find("Wrote raster"), std::string::npos);
  EXPECT_NE(run.out.find("Input File Name = 'hill'"), std::string::npos) << run.out;
  EXPECT_TRUE(file_exists(dir.file("hill.tif")));
}

}  // namespace

namespace {

// Names of the entries of dir that start with prefix.
std::vector<std::string> entries_starting(const TempDir& dir, const std::string& prefix) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) == 0) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The raster and <dst>.zscale replace what their names held: a symbolic
// link's target and a hard link's other name keep their contents, and no
// temporary file is left.
TEST(KelprepRaster, ReplacesLinksInsteadOfWritingThroughThem) {
  TempDir dir;
  FixtureLayer layer;
  layer.features = hill_contours(6.25, 49.5, 0.2, 5, 2.5, 2.5);
  write_fixture(dir.file("in.gpkg"), "GPKG", {layer});
  write_file(dir.file("precious.tif"), "not to be overwritten");
  write_file(dir.file("precious.txt"), "nor this");
  std::filesystem::create_symlink("precious.tif", dir.file("dem.tif"));
  std::filesystem::create_hard_link(dir.file("precious.txt"), dir.file("ds.zscale"));

  const RunResult r = run_kelprep(
      {"-a", "elev", "-tr", "0.01", "0.01", "-run", "-batch", "-o", "dem.tif", "in.gpkg", "ds"},
      dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir.file("precious.tif")), "not to be overwritten");
  EXPECT_EQ(read_file(dir.file("precious.txt")), "nor this");
  EXPECT_FALSE(std::filesystem::is_symlink(dir.file("dem.tif")));
  EXPECT_EQ(read_file(dir.file("ds.zscale")), "0.1\n");
  EXPECT_EQ(read_raster(dir.file("dem.tif")).driver, "GTiff");
  EXPECT_EQ(entries_starting(dir, "."), std::vector<std::string>{});
  EXPECT_EQ(entries_starting(dir, "ds.zscale"), std::vector<std::string>{"ds.zscale"});
}

// A side file of the earlier raster that the new one does not have would be
// read with it (here a no-data value that hides every elevation of 100): it
// goes, and one the new raster writes takes its place.
TEST(KelprepRaster, TheEarlierRastersSideFilesGo) {
  TempDir dir;
  FixtureLayer layer;
  layer.features = hill_contours(6.25, 49.5, 0.2, 4, 100, 10);
  write_fixture(dir.file("in.gpkg"), "GPKG", {layer});
  const std::vector<std::string> args{"-a", "elev",    "-run",    "-batch",
                                      "-o", "dem.asc", "in.gpkg", "ds"};
  ASSERT_EQ(run_kelprep(args, dir).status, 0);
  ASSERT_TRUE(file_exists(dir.file("dem.prj")));
  write_file(dir.file("dem.asc.aux.xml"),
             "<PAMDataset><PAMRasterBand band=\"1\"><NoDataValue>100</NoDataValue>"
             "</PAMRasterBand></PAMDataset>\n");
  std::filesystem::remove(dir.file("dem.prj"));
  write_file(dir.file("dem.prj"), "stale");

  const RunResult r = run_kelprep(args, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(entries_starting(dir, "dem.asc"), std::vector<std::string>{"dem.asc"});
  EXPECT_NE(read_file(dir.file("dem.prj")), "stale");
  EXPECT_EQ(read_raster(dir.file("dem.asc")).no_data, -9999.0);
}

// GDAL's warnings reach standard error, as gdal_translate prints them; what
// kelprep prints on standard output stays as it was.
TEST(KelprepRaster, PassesGdalsWarningsOn) {
  TempDir dir;
  FixtureLayer layer;
  layer.features = hill_contours(6.25, 49.5, 0.2, 4, 100, 10);
  write_fixture(dir.file("in.gpkg"), "GPKG", {layer});
  const RunResult r = run_kelprep({"-a", "elev", "-co", "COMPRES=DEFLATE", "-co", "TILED=MAYBE",
                                   "-run", "-batch", "-o", "dem.tif", "in.gpkg", "ds"},
                                  dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("Warning 6: driver GTiff does not support creation option COMPRES\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("Warning 6: 'MAYBE' is an unexpected value for TILED creation option"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.out.find("Warning"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Wrote raster 'dem.tif': GTiff, "), std::string::npos) << r.out;
}

// A SIGTERM while the raster is written ends kelprep by that signal, as
// before, with the earlier raster as it was and nothing written aside left.
TEST(KelprepRaster, ASignalWhileWritingKeepsTheEarlierRaster) {
  TempDir dir;
  write_file(dir.file("dem.tif"), "the earlier raster");
  // A grid slow enough to write (the most compression) for the signal to
  // come while GDAL is at it.
  StartedProgram kelprep(KELPREP_BINARY,
                         {"-a", "elev", "-ts", "2000", "2000", "-co", "COMPRESS=DEFLATE", "-co",
                          "ZLEVEL=9", "-co", "PREDICTOR=3", "-run", "-batch", "-o", "dem.tif",
                          std::string(KELVANE_EXAMPLES) + "/luxembourg_contours.gpkg", "ds"},
                         dir.path().string());
  ASSERT_TRUE(kelprep.wait_for_error("Writing 'dem.tif': 0"));
  kill(kelprep.pid(), SIGTERM);
  const RunResult r = kelprep.finish();
  EXPECT_EQ(r.status, 128 + SIGTERM) << r.err;
  EXPECT_EQ(r.out.find("Wrote raster"), std::string::npos);
  EXPECT_EQ(read_file(dir.file("dem.tif")), "the earlier raster");
  EXPECT_EQ(entries_starting(dir, "."), std::vector<std::string>{});
}

}  // namespace
