// The in-memory crossing search against the file walk: on many random data
// sets, and on hand-made ones with records out of order, the index finds the
// walk's crossings in the walk's order with the same bits, and stops at the
// hit limit where the walk stops. The loader refuses inconsistent data sets
// with a message naming the file and the contour line.
#include "index/contour_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/byte_order.h"
#include "input/contour_files.h"
#include "input/contour_loader.h"
#include "interp/crossing_search.h"
#include "support/data_set.h"
#include "support/temp_dir.h"

using namespace kelvane;

namespace {

enum class Search { latitude, longitude };

// One search result, positions and values as bit patterns; too_many when the
// walk stopped the run (or the index said it would).
struct Found {
  bool too_many = false;
  std::vector<uint32_t> positions;
  std::vector<uint32_t> values;
  bool operator==(const Found&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Found& f) {
  if (f.too_many) return out << "too many";
  out << f.positions.size() << " crossings:";
  for (size_t i = 0; i < f.positions.size(); ++i)
    out << " (" << std::bit_cast<float>(f.positions[i]) << ", " << std::bit_cast<float>(f.values[i])
        << ")";
  return out;
}

Found found_in(const CrossingList& list, int n) {
  Found f;
  for (int i = 0; i < n; ++i) {
    f.positions.push_back(std::bit_cast<uint32_t>(list.positions[size_t(i)]));
    f.values.push_back(std::bit_cast<uint32_t>(list.values[size_t(i)]));
  }
  return f;
}

Found walk(ContourFileSet& files, Search s, float g, int limit) {
  CrossingList list;
  const int n = s == Search::latitude ? find_crossings_at_latitude(files, g, list, limit)
                                      : find_crossings_at_longitude(files, g, list, limit);
  if (n == too_many_crossings) {
    Found f;
    f.too_many = true;
    return f;
  }
  return found_in(list, n);
}

Found indexed(const ContourIndex& index, Search s, float g, int limit) {
  CrossingList list;
  const int n = s == Search::latitude ? find_crossings_at_latitude(index, g, list, limit)
                                      : find_crossings_at_longitude(index, g, list, limit);
  if (n == too_many_crossings) {
    Found f;
    f.too_many = true;
    return f;
  }
  return found_in(list, n);
}

ContourIndex load_index(ContourFileSet& files, int threads = 1) {
  ContourData data;
  std::string error;
  EXPECT_TRUE(load_contour_data(files, data, &error)) << error;
  return build_contour_index(std::move(data), threads);
}

// ---------------------------------------------------------------------------
// Random data sets. The generator favours the cases where the walk's rules
// matter: vertices exactly on grid lines, runs along them, closed rings whose
// repeated point lies on one, repeated points, lines of 0 or 1 point, long
// lines that span the whole set, and boxes that are too small, empty or NaN.

struct Rng {
  std::mt19937 gen;
  explicit Rng(uint32_t seed) : gen(seed) {}
  int below(int n) { return int(gen() % uint32_t(n)); }
  bool chance(int percent) { return below(100) < percent; }
  float uniform(float lo, float hi) { return lo + (hi - lo) * float(gen() >> 8) / float(1 << 24); }
};

// Grid line values stepped as the passes step them: float32 running values.
struct Grid {
  std::vector<float> lats;
  std::vector<float> lons;
};

Grid make_grid(Rng& rng) {
  const float steps[] = {0.25f, 0.1f, 0.3f, 1.0f / 3.0f, 0.7f};
  Grid grid;
  float lat = 10.0f + float(rng.below(4)) * 0.5f;
  const float dlat = steps[rng.below(5)];
  for (int i = 0; i < 24; ++i, lat -= dlat) grid.lats.push_back(lat);
  float lon = -5.0f - float(rng.below(4)) * 0.25f;
  const float dlon = steps[rng.below(5)];
  for (int i = 0; i < 24; ++i, lon += dlon) grid.lons.push_back(lon);
  return grid;
}

// A coordinate in [lo, hi]: often exactly a grid value, sometimes on a coarse
// raster (so that vertices coincide with each other), otherwise anywhere.
float pick(Rng& rng, const std::vector<float>& grid, float lo, float hi) {
  const int kind = rng.below(10);
  if (kind < 3) return grid[size_t(rng.below(int(grid.size())))];
  if (kind < 5) return std::round(rng.uniform(lo, hi) * 8.0f) / 8.0f;
  return rng.uniform(lo, hi);
}

struct Extent {
  float lat_lo, lat_hi, lon_lo, lon_hi;
};

Extent extent_of(const Grid& g) {
  // A margin beyond the grid, so that lines also cross outside it.
  return {g.lats.back() - 1.0f, g.lats.front() + 1.0f, g.lons.front() - 1.0f, g.lons.back() + 1.0f};
}

ContourLine random_walk(Rng& rng, const Grid& grid, const Extent& e, bool doubled) {
  ContourLine line;
  ContourPoint p{pick(rng, grid.lats, e.lat_lo, e.lat_hi),
                 pick(rng, grid.lons, e.lon_lo, e.lon_hi)};
  const int n = 2 + rng.below(30);
  for (int i = 0; i < n; ++i) {
    line.points.push_back(p);
    if (doubled) line.points.push_back(p);
    // Keep one coordinate now and then: runs along a parallel or a meridian.
    if (!rng.chance(25))
      p.lat = rng.chance(30) ? pick(rng, grid.lats, e.lat_lo, e.lat_hi)
                             : p.lat + rng.uniform(-0.6f, 0.6f);
    if (!rng.chance(25))
      p.lon = rng.chance(30) ? pick(rng, grid.lons, e.lon_lo, e.lon_hi)
                             : p.lon + rng.uniform(-0.6f, 0.6f);
  }
  return line;
}

ContourLine run_along_grid_line(Rng& rng, const Grid& grid, const Extent& e) {
  ContourLine line;
  const bool along_parallel = rng.chance(50);
  const float g = along_parallel ? grid.lats[size_t(rng.below(int(grid.lats.size())))]
                                 : grid.lons[size_t(rng.below(int(grid.lons.size())))];
  float t = along_parallel ? pick(rng, grid.lons, e.lon_lo, e.lon_hi)
                           : pick(rng, grid.lats, e.lat_lo, e.lat_hi);
  if (rng.chance(50)) line.points.push_back({rng.uniform(e.lat_lo, e.lat_hi), t});
  for (int i = 0, n = 2 + rng.below(6); i < n; ++i, t += rng.uniform(0.0f, 0.5f))
    line.points.push_back(along_parallel ? ContourPoint{g, t} : ContourPoint{t, g});
  if (rng.chance(50)) line.points.push_back({rng.uniform(e.lat_lo, e.lat_hi), t});
  return line;
}

// A closed ring: the first point repeated at the end; some vertices snapped
// to the nearest grid line.
ContourLine ring(Rng& rng, const Grid& grid, const Extent& e) {
  ContourLine line;
  const float lat = rng.uniform(e.lat_lo, e.lat_hi), lon = rng.uniform(e.lon_lo, e.lon_hi);
  const float r = rng.uniform(0.1f, 2.0f);
  const int n = 3 + rng.below(18);
  for (int i = 0; i < n; ++i) {
    const double t = 2.0 * 3.14159265358979 * i / n;
    ContourPoint p{float(lat + r * std::sin(t)), float(lon + r * std::cos(t))};
    if (rng.chance(30)) {
      float best = grid.lats[0];
      for (float g : grid.lats)
        if (std::fabs(g - p.lat) < std::fabs(best - p.lat)) best = g;
      p.lat = best;
    }
    line.points.push_back(p);
  }
  line.points.push_back(line.points.front());
  return line;
}

ContourLine degenerate(Rng& rng, const Grid& grid, const Extent& e) {
  ContourLine line;
  if (rng.chance(60))
    line.points.push_back(
        {pick(rng, grid.lats, e.lat_lo, e.lat_hi), pick(rng, grid.lons, e.lon_lo, e.lon_hi)});
  return line;
}

// Reaches far beyond the set on both axes, with vertices on its grid lines
// on the way back: intervals far longer than all others.
ContourLine long_line(Rng& rng, const Grid& grid, const Extent& e) {
  ContourLine line;
  for (int i = 0, n = 2 + rng.below(4); i < n; ++i)
    line.points.push_back({i % 2 ? 80.0f : pick(rng, grid.lats, e.lat_lo, e.lat_hi),
                           i % 2 ? -170.0f : pick(rng, grid.lons, e.lon_lo, e.lon_hi)});
  return line;
}

ContourLine random_line(Rng& rng, const Grid& grid, const Extent& e) {
  ContourLine line;
  switch (rng.below(12)) {
    case 0:
    case 1:
    case 2:
    case 3:
      line = random_walk(rng, grid, e, false);
      break;
    case 4:
      line = random_walk(rng, grid, e, true);
      break;
    case 5:
    case 6:
      line = run_along_grid_line(rng, grid, e);
      break;
    case 7:
    case 8:
      line = ring(rng, grid, e);
      break;
    case 9:
      line = degenerate(rng, grid, e);
      break;
    default:
      line = rng.chance(40) ? long_line(rng, grid, e) : random_walk(rng, grid, e, false);
  }
  line.attribute = 100 * (rng.below(40) - 10);
  return line;
}

struct Box {
  float lon_min, lon_max, lat_min, lat_max;
};

Box box_of(const ContourLine& line) {
  if (line.points.empty()) return {0, 0, 0, 0};
  Box b{line.points[0].lon, line.points[0].lon, line.points[0].lat, line.points[0].lat};
  for (const ContourPoint& p : line.points) {
    b.lon_min = std::min(b.lon_min, p.lon);
    b.lon_max = std::max(b.lon_max, p.lon);
    b.lat_min = std::min(b.lat_min, p.lat);
    b.lat_max = std::max(b.lat_max, p.lat);
  }
  return b;
}

// A box that is not the line's own: too small on one side (cut at a vertex
// or anywhere inside), empty, NaN, or wider than the line.
Box damaged_box(Rng& rng, const ContourLine& line, Box b) {
  const float inside_lat =
      line.points.empty() ? 0.0f : line.points[size_t(rng.below(int(line.points.size())))].lat;
  const float inside_lon =
      line.points.empty() ? 0.0f : rng.uniform(std::min(b.lon_min, b.lon_max), b.lon_max);
  switch (rng.below(7)) {
    case 0:
      b.lat_max = inside_lat;
      break;
    case 1:
      b.lat_min = inside_lat;
      break;
    case 2:
      b.lon_max = inside_lon;
      break;
    case 3:
      b.lon_min = inside_lon;
      break;
    case 4:
      std::swap(b.lat_min, b.lat_max);
      b.lat_max -= 0.5f;
      break;
    case 5:
      b.lon_min = std::numeric_limits<float>::quiet_NaN();
      break;
    default:
      b.lat_min -= 3.0f;
      b.lon_max += 3.0f;
  }
  return b;
}

// Values the searches are asked about on one axis: every grid line, the
// coordinates of some vertices and box bounds, values anywhere, and the
// special values.
std::vector<float> queries(Rng& rng, const std::vector<float>& grid,
                           const std::vector<ContourLine>& lines, const std::vector<Box>& boxes,
                           Search s) {
  std::vector<float> q = grid;
  for (int i = 0; i < 40; ++i) {
    const ContourLine& line = lines[size_t(rng.below(int(lines.size())))];
    if (line.points.empty()) continue;
    const ContourPoint& p = line.points[size_t(rng.below(int(line.points.size())))];
    q.push_back(s == Search::latitude ? p.lat : p.lon);
  }
  for (int i = 0; i < 10; ++i) {
    const Box& b = boxes[size_t(rng.below(int(boxes.size())))];
    q.push_back(s == Search::latitude ? (i % 2 ? b.lat_min : b.lat_max)
                                      : (i % 2 ? b.lon_min : b.lon_max));
  }
  for (int i = 0; i < 20; ++i) q.push_back(rng.uniform(-25.0f, 25.0f));
  const float inf = std::numeric_limits<float>::infinity();
  for (float v : {0.0f, -0.0f, inf, -inf, std::numeric_limits<float>::quiet_NaN()}) q.push_back(v);
  return q;
}

// Fixed seeds: a failure names its seed and reproduces.
constexpr uint32_t first_seed = 1;
constexpr uint32_t seed_count = 60;

TEST(ContourIndex, MatchesTheFileWalkOnRandomDataSets) {
  bool used_the_tree = false;
  for (uint32_t seed = first_seed; seed < first_seed + seed_count; ++seed) {
    Rng rng(seed);
    const Grid grid = make_grid(rng);
    const Extent extent = extent_of(grid);
    std::vector<ContourLine> lines;
    for (int k = 0, n = 1 + rng.below(60); k < n; ++k)
      lines.push_back(random_line(rng, grid, extent));
    TempDir dir;
    write_data_set(dir.path().string(), "set", lines);
    std::vector<Box> boxes;
    for (size_t k = 0; k < lines.size(); ++k) {
      boxes.push_back(box_of(lines[k]));
      if (rng.chance(15)) {
        boxes[k] = damaged_box(rng, lines[k], boxes[k]);
        patch_box(dir.file("set"), int(k), boxes[k].lon_min, boxes[k].lon_max, boxes[k].lat_min,
                  boxes[k].lat_max);
      }
    }
    ContourFileSet files;
    open_contour_files(dir.file("set"), files);
    // Built with 1 to 5 threads: the results must not depend on the number.
    const ContourIndex index = load_index(files, int(1 + seed % 5));
    used_the_tree = used_the_tree || !index.latitude.long_intervals.nodes.empty() ||
                    !index.longitude.long_intervals.nodes.empty();

    for (Search s : {Search::latitude, Search::longitude}) {
      const auto& grid_values = s == Search::latitude ? grid.lats : grid.lons;
      for (float g : queries(rng, grid_values, lines, boxes, s)) {
        const Found expected = walk(files, s, g, crossing_limit);
        ASSERT_EQ(indexed(index, s, g, crossing_limit), expected)
            << "seed " << seed << (s == Search::latitude ? " latitude " : " longitude ") << g;
        // The hit limit: the walk stops the run when it stores crossing
        // number limit; the index reports the same condition.
        const int n = int(expected.positions.size());
        if (n == 0) continue;
        for (int limit : {n, n + 1}) {
          ASSERT_EQ(indexed(index, s, g, limit), walk(files, s, g, limit))
              << "seed " << seed << " limit " << limit << " at " << g;
        }
      }
    }
  }
  EXPECT_TRUE(used_the_tree) << "no data set had long intervals";
}

// ---------------------------------------------------------------------------
// Hand-made data sets: files written byte by byte.

struct RawLine {
  int32_t offset;
  Box box;
  int32_t attribute;
};

void write_raw(const std::string& base, int16_t hdr_count, int16_t bin_count,
               const std::vector<RawLine>& lines, const std::vector<unsigned char>& records) {
  std::vector<unsigned char> hdr, bin, atr;
  put_i16_le(hdr, hdr_count);
  for (const RawLine& l : lines) {
    put_i32_le(hdr, l.offset);
    put_f32_le(hdr, l.box.lon_min);
    put_f32_le(hdr, l.box.lon_max);
    put_f32_le(hdr, l.box.lat_min);
    put_f32_le(hdr, l.box.lat_max);
    put_i32_le(atr, l.attribute);
  }
  put_i16_le(bin, bin_count);
  bin.insert(bin.end(), records.begin(), records.end());
  write_file(base + ".hdr", std::string(hdr.begin(), hdr.end()));
  write_file(base + ".bin", std::string(bin.begin(), bin.end()));
  write_file(base + ".atr", std::string(atr.begin(), atr.end()));
}

// A record: point count, 16 unused bytes, the points.
void put_record(std::vector<unsigned char>& out, int16_t count,
                const std::vector<ContourPoint>& points) {
  put_i16_le(out, count);
  for (int i = 0; i < 4; ++i) put_f32_le(out, 0.0f);
  for (const ContourPoint& p : points) {
    put_f32_le(out, p.lat);
    put_f32_le(out, p.lon);
  }
}

TEST(ContourIndex, MatchesTheWalkOnRecordsOutOfOrderAndShared) {
  // Records stored in reverse line order; lines 1 and 3 share one record;
  // line 2 has a negative point count; the .bin count (4) governs over the
  // .hdr count (7) and the fifth header is never read.
  std::vector<unsigned char> records;
  const int32_t shared_at = 2;
  put_record(records, 3, {{10, 0}, {15, 5}, {20, 10}});
  const int32_t empty_at = 2 + int32_t(records.size());
  put_record(records, -4, {});
  const int32_t first_at = 2 + int32_t(records.size());
  put_record(records, 4, {{14, 1}, {16, 2}, {14, 3}, {14, 1}});
  const Box wide{-50, 50, -50, 50};
  TempDir dir;
  const std::string base = dir.file("raw");
  write_raw(base, 7, 4,
            {{first_at, wide, 100},
             {shared_at, wide, 200},
             {empty_at, wide, 300},
             {shared_at, {0, 10, 10, 14}, 400},
             {-1, wide, 500}},
            records);
  ContourFileSet files;
  open_contour_files(base, files);
  const ContourIndex index = load_index(files);
  for (Search s : {Search::latitude, Search::longitude}) {
    for (float g : {14.0f, 15.0f, 16.0f, 1.0f, 2.0f, 5.0f, 10.0f, 12.5f}) {
      const Found expected = walk(files, s, g, crossing_limit);
      EXPECT_EQ(indexed(index, s, g, crossing_limit), expected) << g;
    }
  }
  EXPECT_EQ(indexed(index, Search::latitude, 14, crossing_limit).positions.size(), 5u);
}

// A zigzag across latitude 0 with the given number of crossings.
ContourLine zigzag(int crossings) {
  ContourLine line;
  line.attribute = 5;
  for (int i = 0; i <= crossings; ++i) line.points.push_back({i % 2 ? 1.0f : -1.0f, float(i)});
  return line;
}

TEST(ContourIndex, AcceptsOneCrossingLessThanTheLimitAndRefusesTheLimit) {
  for (int crossings : {crossing_limit - 1, crossing_limit}) {
    TempDir dir;
    write_data_set(dir.path().string(), "set", {zigzag(crossings)});
    ContourFileSet files;
    open_contour_files(dir.file("set"), files);
    const Found f = indexed(load_index(files), Search::latitude, 0, crossing_limit);
    EXPECT_EQ(f.too_many, crossings == crossing_limit) << crossings;
    if (!f.too_many) {
      EXPECT_EQ(f.positions.size(), size_t(crossings));
    }
  }
}

// Without a limit both searches keep every crossing, however many, in the
// same order: the lists grow past the room the program's limit needs.
TEST(ContourIndex, WithoutALimitFindsEveryCrossingTheWalkFinds) {
  TempDir dir;
  write_data_set(dir.path().string(), "set", {zigzag(3), zigzag(12000), zigzag(5)});
  ContourFileSet files;
  open_contour_files(dir.file("set"), files);
  const Found expected = walk(files, Search::latitude, 0, 0);
  ASSERT_FALSE(expected.too_many);
  EXPECT_EQ(expected.positions.size(), 12008u);
  EXPECT_EQ(indexed(load_index(files), Search::latitude, 0, 0), expected);
  EXPECT_TRUE(walk(files, Search::latitude, 0, 12008).too_many);
  EXPECT_TRUE(indexed(load_index(files), Search::latitude, 0, 12008).too_many);
}

TEST(ContourIndex, AnswersTheSameFromManyThreadsAtOnce) {
  Rng rng(7);
  const Grid grid = make_grid(rng);
  const Extent extent = extent_of(grid);
  std::vector<ContourLine> lines;
  for (int k = 0; k < 200; ++k) lines.push_back(random_line(rng, grid, extent));
  TempDir dir;
  write_data_set(dir.path().string(), "set", lines);
  ContourFileSet files;
  open_contour_files(dir.file("set"), files);
  const ContourIndex index = load_index(files);
  std::vector<Found> expected;
  for (float g : grid.lats) expected.push_back(indexed(index, Search::latitude, g, crossing_limit));

  constexpr int thread_count = 8;
  std::vector<int> mismatches(thread_count, 0);
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < thread_count; ++t)
      threads.emplace_back([&, t] {
        for (int round = 0; round < 50; ++round)
          for (size_t i = 0; i < grid.lats.size(); ++i) {
            const size_t line = (i + size_t(t)) % grid.lats.size();
            CrossingList list;
            const int n = find_crossings_at_latitude(index, grid.lats[line], list, crossing_limit);
            if (found_in(list, n) != expected[line]) ++mismatches[size_t(t)];
          }
      });
  }
  for (int t = 0; t < thread_count; ++t) EXPECT_EQ(mismatches[size_t(t)], 0) << "thread " << t;
}

// ---------------------------------------------------------------------------
// The loader's refusals.

TEST(ContourIndexLoad, RefusesInconsistentDataSetsNamingFileAndLine) {
  struct Damage {
    const char* name;
    const char* extension;  // the file the message must name
    const char* words;      // part of the message
    int line;               // the contour line it must name, -1 for none
  };
  // Three lines; line 1 is damaged in each case.
  const std::vector<ContourPoint> points = {{10, 0}, {20, 10}};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const struct Case {
    Damage expect;
    int hdr_keep, bin_keep, atr_keep;  // truncate the file to this size when >= 0
    int32_t offset;                    // line 1's data offset when not 0
    ContourPoint bad_point;            // line 1's second point when not finite
  } cases[] = {
      {{"no .hdr count", ".hdr", "line count", -1}, 1, -1, -1, 0, {}},
      {{"no .bin count", ".bin", "line count", -1}, -1, 1, -1, 0, {}},
      {{"fewer headers", ".hdr", "the header", 1}, 2 + 20 + 10, -1, -1, 0, {}},
      {{"fewer values", ".atr", "contour value", 1}, -1, -1, 6, 0, {}},
      {{"negative offset", ".bin", "outside", 1}, -1, -1, -1, -8, {}},
      {{"offset past the end", ".bin", "outside", 1}, -1, -1, -1, 100000, {}},
      {{"record prefix cut", ".bin", "point count", 1}, -1, -1, -1, 2 + 3 * 34 - 10, {}},
      {{"points cut", ".bin", "a point", 1}, -1, 2 + 2 * 34 - 4, -1, 0, {}},
      {{"NaN point", ".bin", "not finite", 1}, -1, -1, -1, 0, {nan, 5}},
      {{"infinite point", ".bin", "not finite", 1}, -1, -1, -1, 0, {15, -inf}},
  };
  for (const Case& c : cases) {
    std::vector<ContourLine> lines(3, contour(100, {points[0], points[1]}));
    if (!std::isfinite(c.bad_point.lat) || !std::isfinite(c.bad_point.lon))
      lines[1].points[1] = c.bad_point;
    TempDir dir;
    write_data_set(dir.path().string(), "set", lines);
    const std::string base = dir.file("set");
    if (c.hdr_keep >= 0) std::filesystem::resize_file(base + ".hdr", size_t(c.hdr_keep));
    if (c.bin_keep >= 0) std::filesystem::resize_file(base + ".bin", size_t(c.bin_keep));
    if (c.atr_keep >= 0) std::filesystem::resize_file(base + ".atr", size_t(c.atr_keep));
    if (c.offset != 0) {
      std::FILE* f = std::fopen((base + ".hdr").c_str(), "r+b");
      std::vector<unsigned char> bytes;
      put_i32_le(bytes, c.offset);
      std::fseek(f, 2 + 20, SEEK_SET);
      std::fwrite(bytes.data(), 1, 4, f);
      std::fclose(f);
    }
    ContourFileSet files;
    open_contour_files(base, files);
    ContourData data;
    std::string error;
    ASSERT_FALSE(load_contour_data(files, data, &error)) << c.expect.name;
    EXPECT_TRUE(data.lines.empty() && data.vertices.empty()) << c.expect.name;
    EXPECT_NE(error.find("set" + std::string(c.expect.extension) + "'"), std::string::npos)
        << c.expect.name << ": " << error;
    EXPECT_NE(error.find(c.expect.words), std::string::npos) << c.expect.name << ": " << error;
    if (c.expect.line >= 0) {
      std::string lower = error;
      for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
      EXPECT_NE(lower.find("contour line " + std::to_string(c.expect.line)), std::string::npos)
          << c.expect.name << ": " << error;
    }
    EXPECT_EQ(error.back(), '\n') << c.expect.name;
  }
}

TEST(ContourIndexLoad, TakesEmptyLinesAndANegativeLineCount) {
  TempDir dir;
  std::vector<unsigned char> records;
  put_record(records, 0, {});
  put_record(records, -3, {});
  const std::string base = dir.file("raw");
  write_raw(base, 2, 2, {{2, {0, 1, 0, 1}, 1}, {20, {0, 1, 0, 1}, 2}}, records);
  ContourFileSet files;
  open_contour_files(base, files);
  ContourData data;
  std::string error;
  ASSERT_TRUE(load_contour_data(files, data, &error)) << error;
  ASSERT_EQ(data.lines.size(), 2u);
  EXPECT_EQ(data.lines[0].vertex_count, 0);
  EXPECT_EQ(data.lines[1].vertex_count, 0);
  EXPECT_TRUE(data.vertices.empty());

  write_raw(base, 2, -2, {}, {});
  ContourFileSet negative;
  open_contour_files(base, negative);
  ASSERT_TRUE(load_contour_data(negative, data, &error)) << error;
  EXPECT_TRUE(data.lines.empty());
}

}  // namespace
