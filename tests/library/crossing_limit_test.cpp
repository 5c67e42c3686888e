// Grid lines with more crossings than the program's limit: the program stops
// with "Too many hits" by default and grids them with KELVANE_MAX_CROSSINGS=0;
// the library grids them by default, with the program's bytes, and its
// spline on such a line is that of a straightforward model of the rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "kelvane/kelvane.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

using namespace kelvane;

namespace {

// 2600 rings, each a 16-gon scaled about (lat 10, lon 20), ring k of radius
// k / 2000 degrees with a value that waves along the radius (so that the
// spline bends, and some neighbours share a value): the lines through the centre
// cross each ring twice, 5200 crossings, the others at most 4200. No vertex
// lies on a grid line.
constexpr int ring_count = 2600;
constexpr int ring_sides = 16;
constexpr int centre_crossings = 2 * ring_count;

ContourSet rings() {
  ContourSet set;
  std::vector<LatLon> points;
  for (int k = 1; k <= ring_count; ++k) {
    points.clear();
    const double radius = k / 2000.0;
    for (int j = 0; j <= ring_sides; ++j) {
      const double t = 2 * M_PI * ((j % ring_sides) + 0.5) / ring_sides;
      points.push_back({float(10.0 + radius * std::sin(t)), float(20.0 + radius * std::cos(t))});
    }
    set.add_line(int32_t(2000 + std::lround(1000 * std::sin(k / 100.0))), points.data(),
                 points.size());
  }
  return set;
}

// 9 x 9 nodes a quarter degree apart (exact in float32) around the centre:
// row 4 and column 4 run through it.
GridSpec rings_spec() {
  GridSpec spec;
  spec.north = 11.0f;
  spec.west = 19.0f;
  spec.dlat = 0.25f;
  spec.dlon = 0.25f;
  spec.rows = 9;
  spec.cols = 9;
  spec.flex = 0.5f;
  spec.threads = 2;
  return spec;
}

const std::vector<std::string> program_arguments = {"rings", "out", "11", "19", "0.25",
                                                    "0.25",  "9",   "9",  "0.5"};

std::string bytes_of(const std::vector<float>& v) {
  return std::string(reinterpret_cast<const char*>(v.data()), 4 * v.size());
}

TEST(CrossingLimit, ProgramKeepsItsLimitUnlessTheVariableLiftsIt) {
  TempDir dir;
  const ContourSet contours = rings();
  write_contour_set(dir.file("rings"), contours);
  GridSpec spec = rings_spec();
  const GridResult g = grid(contours, spec);
  EXPECT_NE(g.values[4 * 9 + 4], nodata);
  // With the border the centre lines hold two entries more.
  spec.border = true;
  const GridResult with_border = grid(contours, spec);
  EXPECT_FALSE(bytes_of(with_border.values) == bytes_of(g.values));

  const std::string note =
      "kelvane: longitude line 4 of the grid (longitude 20) meets 5000 contour line crossings, "
      "the limit of one grid line; KELVANE_MAX_CROSSINGS=N sets another limit, 0 none\n";
  const std::string not_a_count =
      " is not a number of crossings (0: no limit); the limit stays "
      "5000.\n";
  struct Case {
    const char* search;  // KELVANE_SEARCH: the index, or the walk over the files
    const char* limit;   // KELVANE_MAX_CROSSINGS; "" leaves it unset
    bool border;
    bool grids;
    std::string err;  // a part of standard error
  };
  const Case cases[] = {
      {"", "", false, false, note},
      {"walk", "", false, false, note},
      {"", "0", false, true, ""},
      {"walk", "0", false, true, ""},
      {"", "0", true, true, ""},
      // The centre lines have 5200 crossings.
      {"", "5200", false, false, "meets 5200 contour line crossings"},
      {"", "5201", false, true, ""},
      {"", "99999999999", false, true, ""},
      {"", "-1", false, false, "kelvane: KELVANE_MAX_CROSSINGS=-1" + not_a_count},
      {"", "lots", false, false, "kelvane: KELVANE_MAX_CROSSINGS=lots" + not_a_count},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.search) + " " + c.limit + (c.border ? " /b" : ""));
    std::filesystem::remove(dir.file("out.d32"));
    std::vector<std::string> args = program_arguments;
    if (c.border) args.push_back("/b");
    const RunResult r =
        run_kelvane(args, dir.path().string(), "\n\nn",
                    {{"KELVANE_SEARCH", c.search}, {"KELVANE_MAX_CROSSINGS", c.limit}});
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    if (c.grids) {
      EXPECT_EQ(r.status, 0) << r.out << r.err;
      EXPECT_TRUE(bytes_of(c.border ? with_border.values : g.values) ==
                  read_file(dir.file("out.d32")));
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_TRUE(r.out.ends_with("<<<Too many hits\n")) << r.out;
    }
  }
}

TEST(CrossingLimit, LibraryLimitStopsAtTheCountOfALine) {
  const ContourSet contours = rings();
  GridSpec spec = rings_spec();
  const GridResult free = grid(contours, spec);
  struct Case {
    int32_t limit;
    bool stops;
  };
  for (const Case c :
       {Case{5000, true}, Case{centre_crossings, true}, Case{centre_crossings + 1, false}}) {
    SCOPED_TRACE(c.limit);
    spec.max_crossings = c.limit;
    try {
      const GridResult g = grid(contours, spec);
      EXPECT_FALSE(c.stops);
      EXPECT_TRUE(bytes_of(g.values) == bytes_of(free.values));
    } catch (const Error& e) {
      EXPECT_TRUE(c.stops);
      EXPECT_EQ(e.kind(), ErrorKind::too_many_crossings);
      EXPECT_EQ(e.text(), "Too many hits\n");
      EXPECT_EQ(e.note(), "longitude line 4 of the grid (longitude 20) meets " +
                              std::to_string(c.limit) +
                              " contour line crossings, the limit of one grid line");
    }
  }
  spec.max_crossings = -1;
  EXPECT_THROW(grid(contours, spec), Error);
}

// The model of one latitude line's values: its crossings by linear
// interpolation, ordered (no two share a position here), the flexible spline
// with natural ends and its clamped value at every node.
std::vector<float> model_latitude_line(const ContourSet& set, float g, float flex,
                                       const std::vector<float>& nodes, float tolerance) {
  std::vector<std::pair<float, float>> found;  // position, value
  for (size_t k = 0; k < set.line_count(); ++k) {
    const LatLon* p = set.points(k);
    for (size_t j = 1; j < set.point_count(k); ++j) {
      const double c0 = p[j - 1].lat, q0 = p[j - 1].lon, c1 = p[j].lat, q1 = p[j].lon;
      EXPECT_NE(p[j].lat, g);
      if ((c0 < g && g < c1) || (c1 < g && g < c0))
        found.push_back(
            {float(q0 + (q1 - q0) / (c1 - c0) * (double(g) - c0)), float(set.value(k))});
    }
  }
  std::sort(found.begin(), found.end());
  const size_t n = found.size();
  EXPECT_EQ(n, size_t(centre_crossings));
  std::vector<double> x(n), y(n);
  for (size_t i = 0; i < n; ++i) x[i] = found[i].first, y[i] = found[i].second;
  EXPECT_TRUE(std::adjacent_find(x.begin(), x.end()) == x.end());

  std::vector<float> y2(n, 0.0f), u(n, 0.0f);
  for (size_t i = 1; i + 1 < n; ++i) {
    const float sig = float((x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]));
    const float p = float(double(sig) * y2[i - 1] + 2.0);
    y2[i] = float((double(sig) - 1.0) / p);
    const float slopes =
        float((y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1]));
    u[i] = float((6.0 * slopes / (x[i + 1] - x[i - 1]) - double(sig) * u[i - 1]) / p * flex);
  }
  y2[n - 1] = 0.0f;
  for (size_t k = n - 1; k-- > 0;) y2[k] = float(double(y2[k]) * y2[k + 1] + u[k]);

  std::vector<float> z;
  for (const float at : nodes) {
    if (at < x[0] || at > x[n - 1]) {
      z.push_back(nodata);
      continue;
    }
    size_t lo = 0;
    while (lo + 2 < n && x[lo + 1] <= at) ++lo;
    const size_t hi = lo + 1;
    const float h = float(x[hi] - x[lo]);
    const float a = float((x[hi] - at) / h), b = float((at - x[lo]) / h);
    const double cubic = ((double(a) * a - 1) * a * y2[lo] + (double(b) * b - 1) * b * y2[hi]) *
                         (double(h) * h) * 0.16666666666666666;
    float v = float(a * y[lo] + b * y[hi] + cubic);
    const float lower = float(std::min(y[lo], y[hi])), upper = float(std::max(y[lo], y[hi]));
    if (y[lo] == y[hi])
      v = std::clamp(v, float(y[lo] - tolerance), float(y[lo] + tolerance));
    else
      v = std::clamp(v, lower, upper);
    z.push_back(v);
  }
  return z;
}

TEST(CrossingLimit, LineBeyondTheLimitIsTheModelsSpline) {
  const ContourSet contours = rings();
  const GridSpec spec = rings_spec();
  const Gridding g(contours, spec);
  std::vector<PassSample> row(size_t(spec.cols));
  g.latitude_lines(4, 5, {}, row.data());
  std::vector<float> nodes;
  for (int c = 0; c < spec.cols; ++c) nodes.push_back(spec.west + float(c) * spec.dlon);
  // The tolerance of an interval between equal values: the smallest
  // difference from the first contour value.
  int32_t tolerance = 1000000000;
  for (size_t k = 0; k < contours.line_count(); ++k) {
    const int32_t d = std::abs(contours.value(0) - contours.value(k));
    if (d > 0 && d < tolerance) tolerance = d;
  }
  const std::vector<float> model =
      model_latitude_line(contours, 10.0f, spec.flex, nodes, float(tolerance));
  for (int c = 0; c < spec.cols; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(std::memcmp(&row[size_t(c)].z, &model[size_t(c)], 4), 0)
        << row[size_t(c)].z << " " << model[size_t(c)];
  }
}

}  // namespace
