#include "index/contour_index.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <system_error>
#include <thread>

#include "core/error.h"
#include "index/contour_bucket_build.h"
#include "index/contour_team.h"
#include "interp/crossing_search.h"

namespace kelvane {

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

// The first line of share s of n: shares are runs of whole lines, share s
// holding the lines whose first point falls in the s-th n-th of the vertex
// list.
size_t first_line_of_share(const std::vector<ContourDataLine>& lines, size_t vertex_count, int s,
                           int n) {
  if (s == 0) return 0;
  if (s == n) return lines.size();
  const size_t target = vertex_count * size_t(s) / size_t(n);
  return size_t(std::partition_point(lines.begin(), lines.end(),
                                     [target](const ContourDataLine& l) {
                                       return size_t(l.first_vertex) < target;
                                     }) -
                lines.begin());
}

// Hands out the interval of every point (see contour_interval.h), share by
// share. A line whose box holds no value (lo > hi, or a bound that is NaN)
// never passes the walk's box test and gives none.
template <typename Axis>
struct AxisIntervals {
  const std::vector<ContourDataLine>& lines;
  const std::vector<ContourVertex>& vertices;

  template <typename Visit>
  void operator()(int share, int shares, const Visit& visit) const {
    const size_t end = first_line_of_share(lines, vertices.size(), share + 1, shares);
    for (size_t k = first_line_of_share(lines, vertices.size(), share, shares); k < end; ++k) {
      const ContourDataLine& line = lines[k];
      const float box_lo = Axis::box_lo(line), box_hi = Axis::box_hi(line);
      if (!(box_lo <= box_hi) || line.vertex_count == 0) continue;
      const ContourVertex* v = vertices.data() + line.first_vertex;
      float c_prev = Axis::compared(v[0]);
      for (int32_t j = 0; j < line.vertex_count; ++j) {
        const float c = Axis::compared(v[j]);
        const float lo = std::max(std::min(c, c_prev), box_lo);
        const float hi = std::min(std::max(c, c_prev), box_hi);
        if (lo <= hi) visit(ContourInterval{lo, hi, line.first_vertex + j});
        c_prev = c;
      }
    }
  }
};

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
  if (std::isnan(g)) return 0;
  std::vector<int32_t>& from_tree = long_candidates;
  from_tree.clear();
  collect_intervals_containing(axis.long_intervals, g, from_tree);
  std::sort(from_tree.begin(), from_tree.end());

  int count = 0;
  // Stores candidate p if it crosses; false once the count reaches the limit.
  const auto take = [&](int32_t p) {
    float position;
    if (!crossing_at<Axis>(index.vertices, p, g, position)) return true;
    list.put(count, position, index.vertex_values[size_t(p)]);
    return !reaches_crossing_limit(++count, limit);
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
  return count;
}

}  // namespace

// Share `share` of the team that builds one axis: its part of the buckets,
// and then, on share 0, the tree of the long intervals.
template <typename Axis>
void build_axis_share(BucketBuild& build, const std::vector<ContourDataLine>& lines,
                      const std::vector<ContourVertex>& vertices, int share,
                      ContourAxisIndex& axis) {
  build_buckets_share(build, AxisIntervals<Axis>{lines, vertices}, share);
  if (share != 0 || build.sync.failed) return;
  try {
    axis.buckets = std::move(build.buckets);
    axis.long_intervals = build_interval_tree(std::move(build.long_intervals));
  } catch (...) {
    keep_team_failure(build.sync);
  }
}

// The threads are started once. Thread i first fills its share of the
// values, then works in one of two teams, one per axis (they are
// independent), the latitude team taking the larger half. On one thread the
// caller does all of it, one axis after the other.
ContourIndex build_contour_index(ContourData data, int threads) {
  threads = std::max(1, threads);
  ContourIndex index;
  index.vertices = std::move(data.vertices);
  index.vertex_values.resize(index.vertices.size());
  const std::vector<ContourDataLine>& lines = data.lines;
  const std::vector<ContourVertex>& vertices = index.vertices;
  const int longitude_shares = threads / 2;
  const int latitude_shares = threads - longitude_shares;
  BucketBuild latitude(latitude_shares);
  BucketBuild longitude(std::max(1, longitude_shares));

  const auto work = [&](int i) {
    const size_t end = first_line_of_share(lines, vertices.size(), i + 1, threads);
    for (size_t k = first_line_of_share(lines, vertices.size(), i, threads); k < end; ++k)
      std::fill_n(index.vertex_values.begin() + lines[k].first_vertex, lines[k].vertex_count,
                  float(lines[k].attribute));
    if (i < latitude_shares)
      build_axis_share<LatitudeAxis>(latitude, lines, vertices, i, index.latitude);
    if (threads == 1)
      build_axis_share<LongitudeAxis>(longitude, lines, vertices, 0, index.longitude);
    else if (i >= latitude_shares)
      build_axis_share<LongitudeAxis>(longitude, lines, vertices, i - latitude_shares,
                                      index.longitude);
  };
  std::string not_started;  // the reason a thread could not be started
  {
    std::vector<std::jthread> helpers;
    for (int i = 1; i < threads; ++i) {
      try {
        helpers.emplace_back(work, i);
      } catch (const std::system_error& e) {
        not_started = e.code().message();
        for (int j = i; j < threads; ++j)
          abandon_share(j < latitude_shares ? latitude.sync : longitude.sync);
        break;
      }
    }
    work(0);
  }
  if (!not_started.empty()) throw threads_not_started(threads, not_started);
  rethrow_team_failure(latitude.sync);
  rethrow_team_failure(longitude.sync);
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

}  // namespace kelvane
