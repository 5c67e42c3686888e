// The file walk's crossings: vertex, interior, touching and parallel cases,
// boxes, the hit limit and the read failures.
#include "interp/crossing_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "support/data_set.h"
#include "support/temp_dir.h"
#include "support/thrown_error.h"

using namespace kelvane;

namespace {

// Selects the finder that search() calls. A latitude search reports longitudes as positions, and a
// longitude search reports latitudes.
enum class Search { latitude, longitude };

struct CrossingCase {
  const char* name;
  // Points are written {latitude, longitude}, so {10, 0} lies at latitude 10 on longitude 0.
  std::vector<ContourLine> lines;
  Search search;
  float g;
  std::vector<std::pair<float, float>> expected;  // (position, value) in order of discovery
};

// Takes the whole route through disk: writes the lines as a data set, opens it, walks it and pairs
// each position with its line's value. The returned count is used directly as the loop bound, so a
// case meant to reach the limit calls the finder itself and looks at the result.
std::vector<std::pair<float, float>> search(const std::vector<ContourLine>& lines, Search kind,
                                            float g) {
  TempDir dir;
  write_data_set(dir.path().string(), "set", lines);
  // Declared after dir, so it is destroyed before the directory object.
  ContourFileSet files;
  open_contour_files(dir.file("set"), files);
  CrossingList list;
  const int n = kind == Search::latitude
                    ? find_crossings_at_latitude(files, g, list, crossing_limit)
                    : find_crossings_at_longitude(files, g, list, crossing_limit);
  std::vector<std::pair<float, float>> found;
  for (int i = 0; i < n; ++i) found.emplace_back(list.positions[i], list.values[i]);
  return found;
}

TEST(CrossingSearch, FindsTheCrossingsOfEachKindOfSegment) {
  const ContourLine diagonal = contour(100, {{10, 0}, {20, 10}});
  // A vertex on the grid line counts once, not once for each segment that meets there, while a run
  // along the line yields each of its vertices. The ring shows both ends counting: it starts at
  // longitude 1, its segment from {16, 2} to {14, 3} crosses at 2 + 1 / -2 * (15 - 16) = 2.5, and
  // its closing vertex gives 1 again. In the two-contour case, joining {12, 0} to {20, 0} would
  // invent a crossing of latitude 15.
  const std::vector<CrossingCase> cases = {
      {"segment interior", {diagonal}, Search::latitude, 15, {{5, 100}}},
      {"first vertex on the line", {diagonal}, Search::latitude, 10, {{0, 100}}},
      {"last vertex on the line", {diagonal}, Search::latitude, 20, {{10, 100}}},
      {"vertex passed through",
       {contour(7, {{10, 0}, {15, 5}, {20, 10}})},
       Search::latitude,
       15,
       {{5, 7}}},
      {"vertex touched",
       {contour(7, {{10, 0}, {15, 5}, {10, 10}})},
       Search::latitude,
       15,
       {{5, 7}}},
      {"run along the line",
       {contour(7, {{15, 0}, {15, 5}, {15, 10}})},
       Search::latitude,
       15,
       {{0, 7}, {5, 7}, {10, 7}}},
      {"parallel segment off the line", {contour(7, {{12, 0}, {12, 8}})}, Search::latitude, 15, {}},
      {"parallel segment on the line",
       {contour(7, {{12, 0}, {12, 8}})},
       Search::latitude,
       12,
       {{0, 7}, {8, 7}}},
      {"longitude search", {diagonal}, Search::longitude, 5, {{15, 100}}},
      {"no segment between lines",
       {contour(1, {{10, 0}, {12, 0}}), contour(2, {{20, 0}, {22, 0}})},
       Search::latitude,
       15,
       {}},
      {"closed ring met twice at its end",
       {contour(3, {{15, 1}, {16, 2}, {14, 3}, {15, 1}})},
       Search::latitude,
       15,
       {{1, 3}, {2.5f, 3}, {1, 3}}},
      {"lines in order of discovery",
       {contour(200, {{0, 4}, {30, 4}}), contour(100, {{0, 2}, {30, 2}})},
       Search::latitude,
       15,
       {{4, 200}, {2, 100}}},
  };
  // Vector equality checks count, order and exact float values together, so a finder that sorted
  // its crossings would fail the last case.
  for (const CrossingCase& c : cases)
    EXPECT_EQ(search(c.lines, c.search, c.g), c.expected) << c.name;
}

TEST(CrossingSearch, InterpolatesInTheOrderOfItsOperations) {
  // q' + (q - q') / (c - c') * (g - c') differs in the last bit from
  // q' + (g - c') * (q - q') / (c - c') for these values.
  const float c0 = 0.1f, q0 = 0.3f, c1 = 0.7f, q1 = 0.9f, g = 0.35f;
  const auto found = search({contour(1, {{c0, q0}, {c1, q1}})}, Search::latitude, g);
  ASSERT_EQ(found.size(), 1u);
  // The slope is formed first and then scaled by the distance from the first vertex. Casting one
  // operand makes each subtraction double, and the only rounding to float comes at the comparison.
  const double expected = double(q0) + (double(q1) - q0) / (double(c1) - c0) * (double(g) - c0);
  EXPECT_EQ(found[0].first, float(expected));
  // The same numbers with the axes swapped, so that c is now the longitude and q the latitude.
  const auto across = search({contour(1, {{q0, c0}, {q1, c1}})}, Search::longitude, g);
  ASSERT_EQ(across.size(), 1u);
  // Here the fraction of the segment comes first and multiplies the latitude span afterwards. The
  // two searches round differently, so sharing one formula between them could change last bits.
  const double expected_lat = double(q0) + (double(g) - c0) / (double(c1) - c0) * (double(q1) - q0);
  EXPECT_EQ(across[0].first, float(expected_lat));
}

TEST(CrossingSearch, SkipsLinesWhoseBoxMissesTheGridLineButStaysInStep) {
  TempDir dir;
  write_data_set(dir.path().string(), "set",
                 {contour(100, {{10, 0}, {16, 6}}), contour(200, {{10, 1}, {20, 11}})});
  // The first line really reaches latitude 16 and would cross 15 at longitude 5; the false box is
  // what hides it. The second then gives 1 + 5 = 6 with value 200, which holds only if the skip
  // also passes over the first line's points and attribute.
  patch_box(dir.file("set"), 0, 0, 6, 10, 14);  // too small: lat_max 14 < 16
  ContourFileSet files;
  open_contour_files(dir.file("set"), files);
  CrossingList list;
  ASSERT_EQ(find_crossings_at_latitude(files, 15, list, crossing_limit), 1);
  EXPECT_EQ(list.positions[0], 6.0f);
  EXPECT_EQ(list.values[0], 200.0f);
}

// A zigzag across latitude 0 with the given number of crossings.
ContourLine zigzag(int crossings) {
  ContourLine line;
  line.attribute = 5;
  // Makes crossings + 1 points, hence that many segments, alternating between latitudes -1 and 1.
  // No vertex lies on 0, so each segment adds exactly one crossing: zigzag(3) crosses at
  // longitudes 0.5, 1.5 and 2.5.
  for (int i = 0; i <= crossings; ++i) line.points.push_back({i % 2 ? 1.0f : -1.0f, float(i)});
  return line;
}

// Together with the next test this fixes the boundary: 4999 crossings are returned, and the 5000th
// already counts as too many.
TEST(CrossingSearch, AcceptsOneCrossingLessThanTheLimit) {
  EXPECT_EQ(search({zigzag(4999)}, Search::latitude, 0).size(), 4999u);
}

TEST(CrossingSearch, ReportsTheLimitAsAValue) {
  TempDir dir;
  write_data_set(dir.path().string(), "set", {zigzag(5000)});
  ContourFileSet files;
  open_contour_files(dir.file("set"), files);
  CrossingList list;
  // The finder returns the limit instead of throwing; the error with its text is built separately,
  // so both are checked.
  EXPECT_EQ(find_crossings_at_latitude(files, 0, list, crossing_limit), too_many_crossings);
  EXPECT_EQ(too_many_hits_error().text(), "Too many hits\n");
}

TEST(CrossingSearch, AsksToStopOncePerContourLine) {
  TempDir dir;
  write_data_set(dir.path().string(), "set",
                 {contour(1, {{10, 0}, {20, 10}}), contour(2, {{10, 1}, {20, 11}}),
                  contour(3, {{10, 2}, {20, 12}})});
  ContourFileSet files;
  open_contour_files(dir.file("set"), files);
  CrossingList list;
  int asked = 0;
  // The callback counts its calls and never asks to stop, since the incremented count is not below
  // 0. Each of the three lines crosses latitude 15 once, hence 3 crossings and 3 calls.
  EXPECT_EQ(
      find_crossings_at_latitude(files, 15, list, crossing_limit, [&] { return ++asked < 0; }), 3);
  EXPECT_EQ(asked, 3);
  asked = 0;
  // Stopping at the second call ends the walk by an error of its own kind with empty text. The
  // count staying at 2 shows that the third line is not asked about.
  EXPECT_EQ(thrown_text(
                [&] {
                  find_crossings_at_latitude(files, 15, list, crossing_limit,
                                             [&] { return ++asked == 2; });
                },
                ErrorKind::cancelled),
            "");
  EXPECT_EQ(asked, 2);
}

TEST(CrossingSearch, ShortFilesEndTheRunNamingTheFile) {
  struct Damage {
    // The extension names the file the error must blame. In the offset case that is .bin, although
    // the changed bytes are in .hdr.
    const char* name;
    const char* extension;
    long keep_bytes;  // truncate the file to this size
    int32_t offset;   // or, when >= 0, set line 0's offset
  };
  // In each row -1 switches off the kind of damage that is not used.
  const Damage cases[] = {
      {"truncated points", ".bin", 2 + 18 + 8, -1},
      {"truncated attributes", ".atr", 4, -1},
      {"truncated headers", ".hdr", 2 + 20, -1},
      {"offset past the end", ".bin", -1, 100000},
  };
  for (const Damage& d : cases) {
    TempDir dir;
    write_data_set(dir.path().string(), "set",
                   {contour(100, {{10, 0}, {20, 10}}), contour(200, {{10, 1}, {20, 11}})});
    const std::string base = dir.file("set");
    if (d.keep_bytes >= 0) std::filesystem::resize_file(base + d.extension, d.keep_bytes);
    if (d.offset >= 0) {
      // Mode "r+b" overwrites four bytes in place and keeps the rest; a "w" mode would empty the
      // file.
      std::FILE* f = std::fopen((base + ".hdr").c_str(), "r+b");
      std::fseek(f, 2, SEEK_SET);
      std::fwrite(&d.offset, 4, 1, f);
      std::fclose(f);
    }
    ContourFileSet files;
    // Opening stands outside thrown_text: the damage has to be found by the walk, not here.
    open_contour_files(base, files);
    CrossingList list;
    const std::string out = thrown_text(
        [&] { find_crossings_at_latitude(files, 15, list, crossing_limit); }, ErrorKind::data_set);
    // Matching through the closing quote pins the end of the file name and leaves the temporary
    // directory's path free.
    EXPECT_NE(out.find("set" + std::string(d.extension) + "'"), std::string::npos)
        << d.name << ": " << out;
  }
}

// Comparisons with NaN are false, so such a vertex could pass for one whose segments miss the grid
// line. It must end the run as a data error, not quietly lose crossings.
TEST(CrossingSearch, RefusesPointsThatAreNotFinite) {
  const std::string out = thrown_text(
      [] {
        search({contour(1, {{10, 0}, {NAN, 5}, {20, 10}})}, Search::latitude, 15);
      },
      ErrorKind::data_set);
  EXPECT_NE(out.find("not finite"), std::string::npos) << out;
}

}  // namespace
