// The .vrt beside the output grid, as GDAL's own tools read it.

#include <cpl_json.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "kelvane/kelvane.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

using namespace kelvane;

namespace {

// A 3-row by 4-column run with spacings that are not binary fractions.
GridSpec small_run() {
  GridSpec s;
  // North and west are the position of node (0, 0) itself, not of the grid's outer edge.
  s.north = 50.2f;
  s.west = 5.7f;
  s.dlat = 0.1f;
  s.dlon = 0.3f;
  // Rows and columns differ in number, so a swap of the two shows up in the size and in the
  // values.
  s.rows = 3;
  s.cols = 4;
  return s;
}

// Node (r, c) holds 100 r + c; node (1, 2) is missing.
void write_grid(const std::string& path, const GridSpec& s) {
  std::string bytes;
  for (int r = 0; r < s.rows; ++r)
    for (int c = 0; c < s.cols; ++c) {
      // The value tells the node's place, so a wrong offset shows where it landed: 203 is row 2,
      // column 3. Values follow each other row by row without a header, 16 bytes a row and 48 in
      // all.
      const float v = (r == 1 && c == 2) ? -9999.0f : float(100 * r + c);
      char le[4];
      std::memcpy(le, &v, 4);  // the test host is little-endian, like the file
      bytes.append(le, 4);
    }
  write_file(path, bytes);
}

RunResult gdal_tool(const char* program, const std::vector<std::string>& args, const TempDir& dir) {
  // ADD_FAILURE marks the test as failed without leaving the function, which still has to return a
  // result.
  if (std::string(program).empty()) ADD_FAILURE() << "GDAL utility not found (gdal-bin)";
  // The tool runs inside dir, so tests can name the files relative to it.
  return run_program(program, args, dir.path().string(), "");
}

// The grid's .vrt as the program writes it, for a data set of elevations
// times 10^decimals.
void write_vrt(const GridSpec& s, const TempDir& dir, int decimals = 0) {
  // The second argument is the grid's path without its extension; the .vrt then refers to out.d32,
  // which write_grid has to put there.
  write_file(dir.file("out.vrt"), vrt_sidecar(s, dir.file("out"), decimals));
}

TEST(VrtSidecar, GdalinfoReadsSizeGeoreferenceAndNoData) {
  TempDir dir;
  const GridSpec s = small_run();
  write_grid(dir.file("out.d32"), s);
  write_vrt(s, dir);

  const RunResult r = gdal_tool(GDALINFO_PROGRAM, {"-json", "out.vrt"}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  CPLJSONDocument doc;
  ASSERT_TRUE(doc.LoadMemory(r.out)) << r.out;
  const CPLJSONObject info = doc.GetRoot();
  const CPLJSONArray size = info.GetArray("size");
  ASSERT_EQ(size.Size(), 2);
  // GDAL gives the size as columns, then rows.
  EXPECT_EQ(size[0].ToInteger(), 4);
  EXPECT_EQ(size[1].ToInteger(), 3);

  // Nodes are pixel centres: the edges lie half a spacing outside them.
  const CPLJSONArray gt = info.GetArray("geoTransform");
  ASSERT_EQ(gt.Size(), 6);
  // The expected numbers start from the floats widened to double, since 0.1f is not the double
  // 0.1. In round figures the west edge is 5.7 - 0.15 = 5.55 and the north edge 50.2 + 0.05 =
  // 50.25; the line step is negative because rows run southwards.
  const double expected[6] = {double(5.7f) - double(0.3f) / 2,  double(0.3f), 0.0,
                              double(50.2f) + double(0.1f) / 2, 0.0,          -double(0.1f)};
  for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(gt[i].ToDouble(), expected[i]) << i;

  const std::string wkt = info.GetString("coordinateSystem/wkt");
  EXPECT_NE(wkt.find("ID[\"EPSG\",4326]"), std::string::npos) << wkt;
  const CPLJSONArray mapping = info.GetArray("coordinateSystem/dataAxisToSRSAxisMapping");
  ASSERT_EQ(mapping.Size(), 2);
  // EPSG:4326 puts latitude first, while the raster's x is longitude: x belongs to axis 2 and y to
  // axis 1.
  EXPECT_EQ(mapping[0].ToInteger(), 2);
  EXPECT_EQ(mapping[1].ToInteger(), 1);

  const CPLJSONObject band = info.GetArray("bands")[0];
  EXPECT_EQ(band.GetString("type"), "Float32");
  EXPECT_EQ(band.GetDouble("noDataValue"), -9999.0);
  // With decimals at 0 the values are the elevations themselves, and the band must carry no scale.
  EXPECT_FALSE(band.GetObj("scale").IsValid());
}

TEST(VrtSidecar, GdalinfoReadsTheScaleOfDecimalElevations) {
  for (int decimals : {1, 2, 3}) {
    TempDir dir;
    const GridSpec s = small_run();
    write_grid(dir.file("out.d32"), s);
    write_vrt(s, dir, decimals);
    const RunResult r = gdal_tool(GDALINFO_PROGRAM, {"-json", "out.vrt"}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    CPLJSONDocument doc;
    ASSERT_TRUE(doc.LoadMemory(r.out)) << r.out;
    const CPLJSONObject band = doc.GetRoot().GetArray("bands")[0];
    // The scale undoes the factor 10^decimals: with 2 decimals a stored 203 stands for 2.03.
    EXPECT_DOUBLE_EQ(band.GetDouble("scale"), std::pow(10.0, -decimals)) << r.out;
    // The default makes an offset that is left out count as 0.
    EXPECT_EQ(band.GetDouble("offset", 0.0), 0.0);
  }
}

// One position to query and the text expected back. The coordinates are strings because they go to
// the command line as they are.
struct Probe {
  std::string name;
  bool geoloc;       // x and y are longitude and latitude, not pixel and line
  std::string x, y;  // position
  std::string value;
};

void PrintTo(const Probe& p, std::ostream* os) {
  *os << p.name;
}

class VrtSidecarValues : public testing::TestWithParam<Probe> {};

// Each probe builds its own grid and .vrt, then asks for one value. Positions between nodes take
// the cell they fall in: for 6.55, 50.03 the column is (6.55 - 5.55) / 0.3 = 3.3 and the line
// (50.25 - 50.03) / 0.1 = 2.2, hence node (2, 3) and 203.
TEST_P(VrtSidecarValues, GdallocationinfoReadsTheNode) {
  const Probe& p = GetParam();
  TempDir dir;
  const GridSpec s = small_run();
  write_grid(dir.file("out.d32"), s);
  write_vrt(s, dir);
  std::vector<std::string> args{"-valonly"};
  // Without this option the tool takes the two numbers as pixel and line, so the column comes
  // first.
  if (p.geoloc) args.push_back("-geoloc");
  for (const std::string& a : {std::string("out.vrt"), p.x, p.y}) args.push_back(a);
  const RunResult r = gdal_tool(GDALLOCATIONINFO_PROGRAM, args, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, p.value + "\n");
}

// Node (r, c) lies at longitude 5.7 + 0.3 c and latitude 50.2 - 0.1 r.
const Probe probes[] = {
    {"FirstNodeByPixel", false, "0", "0", "0"},
    {"LastNodeByPixel", false, "3", "2", "203"},
    {"MissingNode", false, "2", "1", "-9999"},
    {"NodeByLonLat", true, "6.0", "50.1", "101"},
    {"NearNodeByLonLat", true, "6.55", "50.03", "203"},
    {"FirstNodeByLonLat", true, "5.7", "50.2", "0"},
};

// The probe's name becomes part of the test's name, so it must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, VrtSidecarValues, testing::ValuesIn(probes),
                         [](const testing::TestParamInfo<Probe>& i) { return i.param.name; });

// Checks the text alone, without files or GDAL. The directory is dropped from the source name,
// which is relative to the .vrt, and the ampersand is escaped for XML.
TEST(VrtSidecar, SourceIsTheGridBesideIt) {
  const std::string text = vrt_sidecar(small_run(), "dir/a&b");
  EXPECT_NE(text.find("<SourceFilename relativeToVRT=\"1\">a&amp;b.d32</SourceFilename>"),
            std::string::npos);
  // A line is 4 columns of 4 bytes.
  EXPECT_NE(text.find("<LineOffset>16</LineOffset>"), std::string::npos);
  EXPECT_NE(text.find("<ByteOrder>LSB</ByteOrder>"), std::string::npos);
}

}  // namespace
