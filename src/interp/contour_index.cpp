#include "interp/contour_index.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "interp/crossing_search.h"

namespace {

// Which coordinate of a point a search compares with its grid line (c) and
// which one it stores as the position (q).
struct LatitudeAxis {
  static float compared(const ContourVertex& v) { return v.lat; }
  static float other(const ContourVertex& v) { return v.lon; }
  static float box_lo(const ContourDataLine& l) { return l.lat_min; }
  static float box_hi(const ContourDataLine& l) { return l.lat_max; }
  static float inside(double c0, double q0, double c1, double q1, double g) {
    return latitude_crossing_position(c0, q0, c1, q1, g);
  }
};

struct LongitudeAxis {
  static float compared(const ContourVertex& v) { return v.lon; }
  static float other(const ContourVertex& v) { return v.lat; }
  static float box_lo(const ContourDataLine& l) { return l.lon_min; }
  static float box_hi(const ContourDataLine& l) { return l.lon_max; }
  static float inside(double c0, double q0, double c1, double q1, double g) {
    return longitude_crossing_position(c0, q0, c1, q1, g);
  }
};

// The intervals of every point, in vertex order (see contour_interval.h).
// A line whose box holds no value (lo > hi, or a bound that is NaN) never
// passes the walk's box test and gives none.
template <typename Axis>
std::vector<ContourInterval> axis_intervals(const ContourData& data) {
  std::vector<ContourInterval> intervals;
  intervals.reserve(data.vertices.size());
  for (const ContourDataLine& line : data.lines) {
    const float box_lo = Axis::box_lo(line), box_hi = Axis::box_hi(line);
    if (!(box_lo <= box_hi)) continue;
    for (int32_t j = 0; j < line.vertex_count; ++j) {
      const int32_t p = line.first_vertex + j;
      const float c = Axis::compared(data.vertices[size_t(p)]);
      float lo = c, hi = c;
      if (j > 0) {
        const float c0 = Axis::compared(data.vertices[size_t(p) - 1]);
        lo = std::min(lo, c0);
        hi = std::max(hi, c0);
      }
      lo = std::max(lo, box_lo);
      hi = std::min(hi, box_hi);
      if (lo <= hi) intervals.push_back({lo, hi, p});
    }
  }
  return intervals;
}

template <typename Axis>
ContourAxisIndex build_axis(const ContourData& data) {
  ContourAxisIndex axis;
  std::vector<ContourInterval> long_intervals;
  axis.buckets = build_interval_buckets(axis_intervals<Axis>(data), long_intervals);
  axis.long_intervals = build_interval_tree(std::move(long_intervals));
  return axis;
}

// Decides candidate p of grid line g by the walk's rules (see contour_index.h)
// and gives the crossing's position. p is not the first point of its line
// unless its compared coordinate equals g.
template <typename Axis>
bool crossing_at(const std::vector<ContourVertex>& vertices, int32_t p, float g, float& position) {
  const ContourVertex& v = vertices[size_t(p)];
  const float c = Axis::compared(v), q = Axis::other(v);
  if (c == g) {
    position = q;
    return true;
  }
  const ContourVertex& v0 = vertices[size_t(p) - 1];
  const float c0 = Axis::compared(v0), q0 = Axis::other(v0);
  if (c0 == g) return false;
  position = Axis::inside(c0, q0, c, q, g);
  return true;
}

// Scratch of the searches, one per thread: the vertices of the tree's
// intervals that contain the grid line.
thread_local std::vector<int32_t> long_candidates;

template <typename Axis>
int find_crossings(const ContourIndex& index, const ContourAxisIndex& axis, float g,
                   CrossingList& list, int limit) {
  list.count = 0;
  if (std::isnan(g)) return 0;
  if (list.positions.size() < size_t(limit)) {
    list.positions.resize(size_t(limit));
    list.values.resize(size_t(limit));
  }
  std::vector<int32_t>& from_tree = long_candidates;
  from_tree.clear();
  collect_intervals_containing(axis.long_intervals, g, from_tree);
  std::sort(from_tree.begin(), from_tree.end());

  int count = 0;
  // Stores candidate p if it crosses; false once the count reaches the limit.
  const auto take = [&](int32_t p) {
    float position;
    if (!crossing_at<Axis>(index.vertices, p, g, position)) return true;
    list.positions[size_t(count)] = position;
    list.values[size_t(count)] = index.vertex_values[size_t(p)];
    return ++count < limit;
  };
  auto next_from_tree = from_tree.begin();
  for (const ContourInterval& e : bucket_at(axis.buckets, g)) {
    if (!(e.lo <= g && g <= e.hi)) continue;
    for (; next_from_tree != from_tree.end() && *next_from_tree < e.vertex; ++next_from_tree)
      if (!take(*next_from_tree)) return too_many_crossings;
    if (!take(e.vertex)) return too_many_crossings;
  }
  for (; next_from_tree != from_tree.end(); ++next_from_tree)
    if (!take(*next_from_tree)) return too_many_crossings;
  list.count = count;
  return count;
}

}  // namespace

// The two axes are independent and are built side by side.
ContourIndex build_contour_index(const ContourData& data) {
  ContourIndex index;
  index.vertices = data.vertices;
  index.vertex_values.resize(data.vertices.size());
  for (const ContourDataLine& line : data.lines)
    std::fill_n(index.vertex_values.begin() + line.first_vertex, line.vertex_count,
                float(line.attribute));
  {
    std::jthread longitude_builder(
        [&index, &data] { index.longitude = build_axis<LongitudeAxis>(data); });
    index.latitude = build_axis<LatitudeAxis>(data);
  }
  return index;
}

int find_crossings_at_latitude(const ContourIndex& index, float phi, CrossingList& list,
                               int limit) {
  return find_crossings<LatitudeAxis>(index, index.latitude, phi, list, limit);
}

int find_crossings_at_longitude(const ContourIndex& index, float lambda, CrossingList& list,
                                int limit) {
  return find_crossings<LongitudeAxis>(index, index.longitude, lambda, list, limit);
}
