// kelprep's refusals: each bad input ends with status 1, a message that says
// what is wrong, and no data set (nor a piece of one) on disk.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <set>

#include "kelprep_test_support.h"
#include "kelvane_version.h"
#include "ogr_fixtures.h"
#include "raster_fixtures.h"

using namespace kelvane;

namespace {

// A GeoPackage layer "contours" in EPSG:4326 with the given features.
std::function<void(const TempDir&)> gpkg(std::vector<FixtureFeature> features,
                                         OGRFieldType type = OFTReal, int epsg = 4326) {
  // Captures copies, because the function runs only when its test does, long after gpkg's
  // arguments are gone.
  return [features, type, epsg](const TempDir& dir) {
    FixtureLayer layer;
    layer.field_type = type;
    // An epsg of 0 is what the cases use for a layer without a coordinate system.
    layer.epsg = epsg;
    layer.features = features;
    // The file name is the one with_elev passes as the source, so the two must change together.
    write_fixture(dir.file("in.gpkg"), "GPKG", {layer});
  };
}

// Must stay above bad_inputs: objects in one file are initialised in order of definition, and the
// table copies this line while it is being built. Its coordinates and elevation are valid, so a
// case that uses it is refused for some other reason.
const FixtureFeature good_line{"LINESTRING (6 49,6.1 49.1)", "100"};

// A GeoPackage layer as gpkg makes it, and a directory beside it.
std::function<void(const TempDir&)> gpkg_and_directory(const std::string& name) {
  // Only the name needs capturing; good_line has static storage and is reached directly when the
  // test runs.
  return [name](const TempDir& dir) {
    // gpkg returns a function, which is called at once to write the layer.
    gpkg({good_line})(dir);
    std::filesystem::create_directory(dir.file(name));
  };
}

// One refusal: setup fills the test directory, args go to kelprep, and message is the text
// expected after "kelprep: " in the error output. The message may stop early where the rest does
// not matter or is awkward to pin down, such as the digits of a coordinate transformed back.
struct BadInput {
  std::string name;
  std::function<void(const TempDir&)> setup;
  std::vector<std::string> args;  // "{dir}" stands for the test directory
  std::string message;            // and here too
};

void PrintTo(const BadInput& c, std::ostream* os) {
  *os << c.name;
}

class KelprepBadInput : public testing::TestWithParam<BadInput> {};

// Replaces every "{dir}", not just the first: the message for the destination "{dir}/" holds the
// directory twice, once as given and once in the suggested name. The tables are built before any
// test directory exists, so the path can only be filled in here.
std::string in_dir(std::string text, const TempDir& dir) {
  // Searches again after each replacement until none is left; 5 is the length of "{dir}".
  for (size_t at; (at = text.find("{dir}")) != std::string::npos;)
    text.replace(at, 5, dir.path().string());
  return text;
}

// Every file and directory under dir, by its path from dir.
std::set<std::string> entries(const TempDir& dir) {
  // A set, because directory iteration comes in no fixed order and two listings must compare equal
  // when they hold the same names.
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
    names.insert(std::filesystem::relative(entry.path(), dir.path()).string());
  return names;
}

// Sets up the input, lists the directory, runs kelprep, and then checks the status, the message
// and the directory once more.
TEST_P(KelprepBadInput, RefusedWithMessageAndNoDataSet) {
  const BadInput& c = GetParam();
  TempDir dir;
  c.setup(dir);
  // Taken after setup, so the fixtures count as already present and whatever kelprep adds or
  // removes shows up as a difference.
  const std::set<std::string> before = entries(dir);
  std::vector<std::string> args;
  // Arguments and message both pass through in_dir, so that the expected text names the same path
  // that kelprep was given.
  for (const std::string& a : c.args) args.push_back(in_dir(a, dir));
  const RunResult r = run_kelprep(args, dir);
  EXPECT_EQ(r.status, 1);
  // Searches for the message instead of comparing the whole output, since some cases give only its
  // beginning.
  EXPECT_NE(r.err.find("kelprep: " + in_dir(c.message, dir)), std::string::npos) << r.err;
  EXPECT_FALSE(data_set_left(dir, "out"));
  // Wider than the check for "out" above: it also catches a raster or temporary file under another
  // name, and a source that has vanished. Only names are compared, not contents, so a source
  // overwritten in place would not show here.
  EXPECT_EQ(entries(dir), before);
}

// Puts the extra options between the attribute and the two file names: {"-l", "roads"} becomes -a
// elev -l roads in.gpkg out. Cases that need another attribute, source or destination, or take
// elevations from Z, spell out their arguments instead.
std::vector<std::string> with_elev(std::vector<std::string> extra) {
  std::vector<std::string> args{"-a", "elev"};
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back("in.gpkg");
  args.push_back("out");
  return args;
}

// Repeats one valid line, so that the number of lines is all there is to refuse: 32768 is one more
// than a data set holds.
std::vector<FixtureFeature> many_lines(int count) {
  std::vector<FixtureFeature> f;
  for (int i = 0; i < count; ++i) f.push_back({"LINESTRING (6 49,6.1 49.1)", "1"});
  return f;
}

const BadInput bad_inputs[] = {
    {"MissingFile",
     [](const TempDir&) {},
     {"-a", "elev", "absent.gpkg", "out"},
     "could not open 'absent.gpkg': no such file"},
    {"NotVectorData", [](const TempDir& d) { write_file(d.file("in.gpkg"), "no vectors here"); },
     with_elev({}), "could not open 'in.gpkg'"},
    {"FifoSource", [](const TempDir& d) { mkfifo(d.file("in.gpkg").c_str(), 0600); }, with_elev({}),
     "could not open 'in.gpkg': not a regular file"},
    {"UnknownLayer", gpkg({good_line}), with_elev({"-l", "roads"}),
     "no layer 'roads' in 'in.gpkg' (its layers: contours)"},
    {"UnknownAttribute",
     gpkg({good_line}),
     {"-a", "height", "in.gpkg", "out"},
     "no attribute 'height' in layer 'contours' (its attributes: elev)"},
    {"NonNumericElevation", gpkg({good_line, {"LINESTRING (6 49,6.1 49.1)", "high"}}, OFTString),
     with_elev({}), "feature FID 2: elevation 'high' of attribute 'elev' is not a number"},
    {"EmptyElevation", gpkg({{"LINESTRING (6 49,6.1 49.1)", ""}}), with_elev({}),
     "feature FID 1 has no elevation: its attribute 'elev' is empty"},
    {"MissingDataMarker", gpkg({good_line, {"LINESTRING (6 49,6.1 49.1)", "-9999"}}), with_elev({}),
     "feature FID 2: elevation -9999 becomes -9999, the value that marks a node without data"},
    {"MarkerAfterFactor", gpkg({{"LINESTRING (6 49,6.1 49.1)", "-999.9"}}),
     with_elev({"-z_multiply", "10"}), "feature FID 1: elevation -999.9 times 10 becomes -9999"},
    {"BeyondInt32", gpkg({{"LINESTRING (6 49,6.1 49.1)", "3e9"}}), with_elev({}),
     "feature FID 1: elevation 3000000000 lies outside the 32-bit integer range"},
    {"NoLines", gpkg({{"POINT (6 49)", "1"}, {"", "2"}}), with_elev({}),
     "no contour lines in layer 'contours' of 'in.gpkg'"},
    {"NoCoordinateSystem", gpkg({good_line}, OFTReal, 0), with_elev({}),
     "layer 'contours' has no coordinate system; give it with -s_srs, or -lonlat"},
    {"ProjectedStatedAsLonLat",
     gpkg({{"LINESTRING (500000 5500000,500100 5500000)", "1"}}, OFTReal, 0),
     with_elev({"-lonlat"}), "feature FID 1: point 0 (500000 5500000) is not a longitude/latitude"},
    {"UnreadableCoordinateSystem", gpkg({good_line}), with_elev({"-s_srs", "EPSG:nonsense"}),
     "could not read the coordinate system 'EPSG:nonsense'"},
    {"FlatLinesForZ",
     gpkg({good_line}),
     {"-3d", "in.gpkg", "out"},
     "feature FID 1 has no Z values to take the elevation from (-3d)"},
    {"VaryingZ",
     gpkg({{"LINESTRING Z (6 49 10,6.1 49.1 20)", ""}}),
     {"-3d", "in.gpkg", "out"},
     "feature FID 1: its points lie at different Z values (10 and 20)"},
    {"TooManyLines", gpkg(many_lines(32768)), with_elev({}),
     "too many contour lines: 32768, but a data set holds at most 32767 lines"},
    {"RasterWithoutRun", gpkg({good_line}), with_elev({"-o", "dem.tif"}),
     "the output raster 'dem.tif' is written from kelvane's grid after its run: add -run"},
    {"UnknownFormat", gpkg({good_line}), with_elev({"-of", "NoSuchDriver", "-run"}),
     "option -of: 'NoSuchDriver' is no GDAL raster driver that writes files"},
    {"RasterOptionWithoutRaster", gpkg({good_line}), with_elev({"-co", "TILED=YES", "-run"}),
     "-co, -t_srs and -fill shape the output raster: name one with -o NAME.EXT or -of FORMAT"},
    {"RasterIsKelvanesOwn", gpkg({good_line}), with_elev({"-of", "VRT", "-o", "out.vrt", "-run"}),
     "the output raster 'out.vrt' would be one of kelvane's own outputs"},
    // Outputs that would replace what the run reads.
    {"RasterIsADataSetFile", gpkg({good_line}),
     with_elev({"-of", "GTiff", "-o", "out.hdr", "-run"}),
     "the output raster 'out.hdr' would be one of the data set's files"},
    {"RasterIsTheSource", gpkg({good_line}), with_elev({"-o", "in.gpkg", "-run"}),
     "the output raster 'in.gpkg' is the contour source 'in.gpkg': choose another output name"},
    {"RasterIsTheLikeRaster",
     [](const TempDir& d) {
       // This case needs the contour layer and a raster together, so it calls gpkg's function
       // itself and then adds the file.
       gpkg({good_line})(d);
       // The raster runs from 5.9 to 6.2 east and from 48.9 to 49.2 north, around the whole of
       // good_line, so the grid itself gives no cause for refusal and only the output name is
       // left.
       write_raster(d.file("dem.tif"), 4326, {5.9, 0.01, 0, 49.2, 0, -0.01}, 30, 30, 1);
     },
     with_elev({"-like", "dem.tif", "-o", "dem.tif", "-run"}),
     "the output raster 'dem.tif' is the raster of -like 'dem.tif': choose another output name"},
    // Formats that cannot hold float32 elevations, chosen by the name's
    // extension or by -of.
    {"PngRaster", gpkg({good_line}), with_elev({"-o", "g.png", "-run"}),
     "the format 'PNG' cannot hold the grid's float32 elevations (its bands are Byte, UInt16): "
     "write a format that holds them, such as GTiff (.tif), COG, netCDF (.nc), HFA (.img) or "
     "AAIGrid (.asc)"},
    {"JpegRaster", gpkg({good_line}), with_elev({"-o", "g.jpg", "-run"}),
     "the format 'JPEG' cannot hold the grid's float32 elevations (its bands are Byte, UInt16)"},
    {"GifRaster", gpkg({good_line}), with_elev({"-o", "g.gif", "-run"}),
     "the format 'GIF' cannot hold the grid's float32 elevations (its bands are Byte)"},
    {"MbtilesRaster", gpkg({good_line}), with_elev({"-o", "g.mbtiles", "-run"}),
     "the format 'MBTiles' cannot hold"},
    {"PdfRaster", gpkg({good_line}), with_elev({"-of", "PDF", "-run"}),
     "the format 'PDF' cannot hold"},
    {"KmlSuperOverlayRaster", gpkg({good_line}),
     with_elev({"-of", "KMLSUPEROVERLAY", "-o", "g.kmz", "-run"}),
     "the format 'KMLSUPEROVERLAY' cannot hold the grid's float32 elevations (it stores the "
     "raster as 8-bit image tiles)"},
    {"VrtRaster", gpkg({good_line}), with_elev({"-of", "vrt", "-o", "g.xml", "-run"}),
     "the format 'VRT' cannot hold the grid's float32 elevations (its file would point at a "
     "raster that is held only in memory)"},
    {"LikeMissing", gpkg({good_line}), with_elev({"-like", "absent.tif"}),
     "could not open the raster 'absent.tif' (-like)"},
    {"GridTooLarge", gpkg({good_line}), with_elev({"-tr", "0.00000001", "0.01"}),
     "the grid needs more nodes than kelvane holds"},

    // Coordinates off the globe, or brought onto it only by wrapping.
    {"LongitudeBeyond180", gpkg({{"LINESTRING (190 10,191 11)", "1"}}), with_elev({}),
     "feature FID 1: point 0 (190 10) lies beyond longitude 180, and kelprep does not wrap "
     "longitudes; for longitudes from 0 to 360, give -s_srs '+proj=longlat +datum=WGS84 "
     "+lon_wrap=180'"},
    {"NotFinite",
     [](const TempDir& d) {
       // Written as text, to put a NaN into the coordinates. The expected message has FID 0, where
       // the GeoPackage cases start at 1, and points count from 0, so point 1 is the second.
       write_file(d.file("in.geojson"),
                  R"({"type":"FeatureCollection","features":[{"type":"Feature",)"
                  R"("properties":{"elev":1},"geometry":{"type":"LineString",)"
                  R"("coordinates":[[6,49],[NaN,49.5]]}}]})");
     },
     {"-a", "elev", "in.geojson", "out"},
     "feature FID 0: point 1 (nan 49.5) is not finite"},
    {"TransformedBeyond180", gpkg({{"LINESTRING (21000000 0,21000100 0)", "1"}}, OFTReal, 0),
     with_elev({"-s_srs", "+proj=eqc +over +datum=WGS84"}),
     "feature FID 1: point 0 (21000000 0) becomes longitude 188.6462097, latitude 0 in WGS 84, "
     "beyond longitude -180 to 180, and kelprep does not wrap coordinates; is the layer's "
     "coordinate system right (-s_srs)?"},
    {"TransformedBeyondPole", gpkg({{"LINESTRING (0 10000000,0 11000000)", "1"}}, OFTReal, 0),
     with_elev({"-s_srs", "+proj=eqc +datum=WGS84"}),
     "feature FID 1: point 1 (0 11000000) becomes longitude 0, latitude 98.81468125 in WGS 84, "
     "beyond latitude -90 to 90"},
    // Web Mercator beyond its world edge: PROJ wraps it to -171.35.
    {"WrappedByTheTransformation",
     gpkg({{"LINESTRING (19000000 0,21000000 0)", "1"}}, OFTReal, 3857), with_elev({}),
     "feature FID 1: point 1 (21000000 0) lies beyond the edge of its coordinate system: it "
     "becomes longitude -171.3537903, latitude 0 in WGS 84, which transforms back to ("},

    // The antimeridian.
    {"LinesOnBothSidesOfTheAntimeridian",
     gpkg({{"LINESTRING (179.5 -17,-179.5 -16)", "100"},
           {"LINESTRING (179 -17.5,179.8 -17.2)", "50"}}),
     with_elev({}),
     "the lines lie on both sides of the antimeridian (longitude 180 = -180), and a grid cannot "
     "span it: give -te for the side to grid, -te 179 -17.5 180 -16.5 or -te -180 -16.5 -179.5 "
     "-16 (the lines of the other side then lie outside the grid)"},
    {"ExtentAcrossTheAntimeridian", gpkg({good_line}),
     with_elev({"-te", "170", "-20", "190", "-10"}),
     "the extent's longitudes 170 to 190 lie outside -180 to 180: a grid cannot span the "
     "antimeridian (longitude 180 = -180), and kelprep does not wrap longitudes"},
    {"LikeRoundTheGlobeMoreThanOnce",
     [](const TempDir& d) {
       // The contour source is valid here too, so that the refusal must come from the raster of
       // -like.
       gpkg({good_line})(d);
       // 724 columns of 0.5 degrees cover 362 degrees. Nodes lie at cell centres, from 0.25 to
       // 723.5 * 0.5 = 361.75, which is 361.5 degrees apart and so more than one full turn.
       write_raster(d.file("world.tif"), 4326, {0, 0.5, 0, 90, 0, -0.5}, 724, 360, 1);
     },
     with_elev({"-like", "world.tif"}),
     "the raster 'world.tif' (-like) has nodes from longitude 0.25 to 361.75, which go round the "
     "globe more than once"},
    // Fiji in PDC Mercator, centred on 150 E: GDAL's grid for it would run
    // round the globe.
    {"LikeAcrossTheAntimeridian",
     [](const TempDir& d) {
       gpkg({good_line})(d);
       // Eastings run from 2800000 to 3900000 m, about 25.2 to 35.0 degrees east of the central
       // meridian at 150, hence from 175.2 to 185.0. The raster is an unbroken block in its own
       // system, and crosses longitude 180 only once its nodes are brought to WGS 84.
       write_raster(d.file("fiji.tif"), 3832, {2800000, 11000, 0, -1500000, 0, -11000}, 100, 100,
                    1);
     },
     with_elev({"-like", "fiji.tif"}),
     "the raster 'fiji.tif' (-like) lies on both sides of the antimeridian (longitude 180 = -180) "
     "in WGS 84, and a grid cannot span it"},

    // Destinations that name a directory rather than files.
    {"DestinationIsTheCurrentDirectory",
     gpkg({good_line}),
     {"-a", "elev", "in.gpkg", "{dir}/"},
     "the data set name '{dir}/' names a directory, not files: give a base name for the files in "
     "it, such as '{dir}/in'"},
    {"DestinationIsDot",
     gpkg({good_line}),
     {"-a", "elev", "in.gpkg", "."},
     "the data set name '.' names a directory, not files: give a base name for the files in it, "
     "such as 'in'"},
    {"DestinationNamesADirectory",
     gpkg_and_directory("sub"),
     {"-a", "elev", "in.gpkg", "sub"},
     "the data set name 'sub' names a directory, not files: give a base name for the files in it, "
     "such as 'sub/in'"},
    {"EmptyDestination",
     gpkg({good_line}),
     {"-a", "elev", "in.gpkg", ""},
     "the data set name is empty; give a base name for the files, such as 'in'"},
    {"OutputNameIsTheCurrentDirectory", gpkg({good_line}), with_elev({"-o", "{dir}"}),
     "the output name (-o) '{dir}' names a directory, not files: give a base name for the files in "
     "it, such as '{dir}/out'"},
};

// ValuesIn copies the table into the suite, and the lambda makes each case's name part of its test
// name, so one case can be run alone with a filter.
INSTANTIATE_TEST_SUITE_P(Cases, KelprepBadInput, testing::ValuesIn(bad_inputs),
                         [](const testing::TestParamInfo<BadInput>& i) { return i.param.name; });

// Has no setup, unlike BadInput: these command lines are refused for what they say, so the files
// they name need not exist.
struct UsageCase {
  std::string name;
  std::vector<std::string> args;
  std::string message;
};

void PrintTo(const UsageCase& c, std::ostream* os) {
  *os << c.name;
}

class KelprepUsage : public testing::TestWithParam<UsageCase> {};

// Each mistake in the arguments must bring both the synopsis and a message of its own on the error
// output.
TEST_P(KelprepUsage, SynopsisAndMessage) {
  const UsageCase& c = GetParam();
  TempDir dir;
  const RunResult r = run_kelprep(c.args, dir);
  EXPECT_EQ(r.status, 1);
  // rfind from position 0 can match only at the very start, so this asks whether the output begins
  // with the synopsis, without searching the rest.
  EXPECT_EQ(r.err.rfind("Usage: kelprep ", 0), 0u) << r.err;
  // The message is looked for anywhere, as the synopsis comes before it.
  EXPECT_NE(r.err.find("kelprep: " + c.message), std::string::npos) << r.err;
  // Standard output stays empty on a mistake, so a script that captures it never receives usage
  // text as a result; --help, by contrast, prints there.
  EXPECT_TRUE(r.out.empty());
}

// Apart from the mistake under test, a case may be incomplete, so the order of kelprep's checks
// matters: "-co TILED" is expected to be refused for its form although no raster is named.
// ShortExtent leaves out the file names, because a name after the 3 would stand where the fourth
// value belongs. The message for an unknown resampling method stops inside the list of methods,
// which leaves the rest of that list free to change.
const UsageCase usage_cases[] = {
    {"NoArguments", {}, "name the contour source and the data set to write"},
    {"OneName", {"-a", "elev", "in.gpkg"}, "name the contour source and the data set to write"},
    {"ThreeNames", {"-a", "elev", "in.gpkg", "out", "more"}, "too many arguments: 'more'"},
    {"UnknownOption", {"-x", "in.gpkg", "out"}, "unknown option '-x'"},
    {"MissingValue", {"in.gpkg", "out", "-a"}, "option -a needs 1 value"},
    {"ShortExtent", {"-a", "e", "-te", "1", "2", "3"}, "option -te needs 4 values"},
    {"NoElevationSource",
     {"in.gpkg", "out"},
     "say where the elevations are: -a <attribute> or -3d"},
    {"AttributeAndZ", {"-a", "e", "-3d", "in.gpkg", "out"}, "give either -a or -3d, not both"},
    {"SpacingAndCount",
     {"-a", "e", "-tr", "1", "1", "-ts", "9", "9", "in.gpkg", "out"},
     "give either -tr or -ts, not both"},
    {"SrsAndLonLat",
     {"-a", "e", "-s_srs", "EPSG:4326", "-lonlat", "in.gpkg", "out"},
     "give either -s_srs or -lonlat, not both"},
    {"BadNumber",
     {"-a", "e", "-tr", "0.1", "x", "in.gpkg", "out"},
     "option -tr: 'x' is not a number"},
    {"BadCount",
     {"-a", "e", "-ts", "10", "2.5", "in.gpkg", "out"},
     "option -ts: '2.5' is not a whole number"},
    {"FlexTooLarge",
     {"-a", "e", "-flex", "1.5", "in.gpkg", "out"},
     "option -flex: the flexibility lies from 0.0 to 1.0"},
    {"TapWithoutSpacing", {"-a", "e", "-tap", "in.gpkg", "out"}, "option -tap needs -tr"},
    {"LikeWithExtent",
     {"-a", "e", "-like", "r.tif", "-te", "1", "2", "3", "4", "in.gpkg", "out"},
     "-like takes the grid from the raster: give no -te, -tr, -ts, -tap or -snap with it"},
    {"LikeAndTargetSrs",
     {"-a", "e", "-like", "r.tif", "-t_srs", "EPSG:32632", "in.gpkg", "out"},
     "give either -like or -t_srs, not both"},
    {"SnapAndNoSnap",
     {"-a", "e", "-snap", "-no_snap", "in.gpkg", "out"},
     "give either -snap or -no_snap, not both"},
    {"ResamplingWithoutWarp",
     {"-a", "e", "-r", "cubic", "in.gpkg", "out"},
     "option -r needs -t_srs or -like"},
    {"UnknownResampling",
     {"-a", "e", "-t_srs", "EPSG:32632", "-r", "fast", "in.gpkg", "out"},
     "option -r: 'fast' is not a resampling method (near, bilinear, cubic,"},
    {"CreationOptionWithoutValue",
     {"-a", "e", "-co", "TILED", "in.gpkg", "out"},
     "option -co: 'TILED' is not NAME=VALUE"},
    {"BatchWithoutRun", {"-a", "e", "-batch", "in.gpkg", "out"}, "option -batch needs -run"},
    {"ZeroFactor",
     {"-a", "e", "-z_multiply", "0", "in.gpkg", "out"},
     "option -z_multiply: the factor must not be 0"},
    {"ZeroRelaxSteps",
     {"-a", "e", "-relax", "0", "in.gpkg", "out"},
     "option -relax: the steps must be from 1 to 100000"},
};

INSTANTIATE_TEST_SUITE_P(Cases, KelprepUsage, testing::ValuesIn(usage_cases),
                         [](const testing::TestParamInfo<UsageCase>& i) { return i.param.name; });

// Asking for help is no mistake: the same synopsis as in KelprepUsage, but on standard output and
// with status 0.
TEST(KelprepHelp, DocumentsEveryOption) {
  TempDir dir;
  const RunResult r = run_kelprep({"--help"}, dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("Usage: kelprep ", 0), 0u);
  // The list is kept by hand, so a new option has to be added here to be covered. Placeholders are
  // part of the text: renaming <factor> in the help fails the test until it is renamed here too.
  for (const char* option : {"--help",
                             "--version",
                             "-q",
                             "-l <layer_name>",
                             "-a <attribute>",
                             "-3d",
                             "-z_multiply <factor>",
                             "-s_srs <srs_def>",
                             "-lonlat",
                             "-te <lon_min> <lat_min> <lon_max> <lat_max>",
                             "-tap",
                             "-tr <dlon> <dlat>",
                             "-ts <nlon> <nlat>",
                             "-like <raster>",
                             "-snap",
                             "-no_snap",
                             "-flex <value>",
                             "-border",
                             "-allow_violations",
                             "-relax [<steps>]",
                             "-picture",
                             "-o <out_name>",
                             "-of <format>",
                             "-co <NAME>=<VALUE>",
                             "-t_srs <srs_def>",
                             "-r <resampling>",
                             "-fill",
                             "-run",
                             "-batch",
                             "<src_datasource>",
                             "<dst_base>"}) {
    // Each option appears in the synopsis and again at the start of its
    // description line.
    EXPECT_NE(r.out.find(std::string("\n  ") + option), std::string::npos) << option;
  }
}

// --version is accepted alone, without the source and data set that a normal run requires.
TEST(KelprepVersion, FromTheProjectVersion) {
  TempDir dir;
  const RunResult r = run_kelprep({"--version"}, dir);
  EXPECT_EQ(r.status, 0);
  // KELVANE_VERSION has to be a string literal, since it is joined to its neighbours at compile
  // time. The comparison is exact, so a further line or a missing newline fails.
  EXPECT_EQ(r.out, "kelprep " KELVANE_VERSION "\n");
  EXPECT_EQ(r.err, "");
}

}  // namespace
