// Contour intervals bucketed over a uniform partition of the compared
// coordinate: the short intervals of one search axis.
//
// The range from the lowest lo to the highest hi is cut into bucket_count
// buckets of equal width, and bucket_of maps a coordinate to its bucket. It is
// non-decreasing (an offset and a positive scale in double, then truncation,
// clamped to the first and last bucket), so an interval listed in every bucket
// from bucket_of(lo) to bucket_of(hi) is listed in bucket_of(g) for every g it
// contains. A query reads that one bucket and keeps the entries with
// lo <= g <= hi. A bucket's entries are stored in ascending vertex order, the
// order of discovery of the file walk, so the kept entries need no sorting.
//
// The width is a few mean interval lengths (bucket_width_per_mean_length),
// and no narrower than the range divided by the number of intervals: then the
// lists hold little more than one entry per interval, and a bucket holds the
// intervals that contain g plus those with an end inside the bucket, for
// contour data a few times as many. A wider bucket makes the lists shorter and
// the queries longer. An interval that would be listed in more than
// max_bucket_span buckets is not listed at all but handed back as a long
// interval, for the interval tree.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <thread>
#include <vector>

#include "interp/contour_interval.h"
#include "interp/contour_storage.h"

// Bucket width in mean interval lengths.
constexpr double bucket_width_per_mean_length = 4.0;
// Buckets an interval may span before it counts as long.
constexpr int max_bucket_span = 8;

struct ContourIntervalBuckets {
  double origin = 0.0;       // the coordinate where bucket 0 starts
  double scale = 0.0;        // buckets per degree
  int32_t bucket_count = 0;  // 0 when there are no intervals
  // Bucket b's entries are entries[bucket_start[b]] to entries[bucket_start[b + 1] - 1].
  std::vector<size_t> bucket_start;
  UninitialisedVector<ContourInterval> entries;
};

// The bucket layout for intervals that reach from lowest to highest, with
// the given number and total length; no buckets yet.
ContourIntervalBuckets bucket_layout(double lowest, double highest, double total_length,
                                     size_t count);

// The bucket of coordinate x: 0 below the range (and for NaN), the last one
// above it.
inline int32_t bucket_of(const ContourIntervalBuckets& b, double x) {
  const double t = (x - b.origin) * b.scale;
  if (!(t > 0.0)) return 0;
  if (t >= double(b.bucket_count)) return b.bucket_count - 1;
  return int32_t(t);
}

// Every listed interval that contains g is among the entries returned, in
// ascending vertex order; the caller keeps those with lo <= g <= hi.
inline std::span<const ContourInterval> bucket_at(const ContourIntervalBuckets& b, float g) {
  if (b.bucket_count == 0) return {};
  const int32_t k = bucket_of(b, g);
  return std::span<const ContourInterval>(b.entries.data() + b.bucket_start[k],
                                          b.bucket_start[k + 1] - b.bucket_start[k]);
}

// Runs work(0) to work(n - 1), each on its own thread but the first, which
// runs on the caller's; returns when all are done.
template <typename Work>
void run_shares(int n, const Work& work) {
  std::vector<std::jthread> helpers;
  for (int s = 1; s < n; ++s) helpers.emplace_back([&work, s] { work(s); });
  work(0);
}

// Buckets the intervals that for_each_interval hands out, which must have
// finite bounds, lo <= hi. The long ones are appended to long_intervals
// instead, in vertex order. Uses up to `threads` threads.
//
// for_each_interval(share, shares, visit) calls visit(const ContourInterval&)
// for every interval of the share-th of `shares` consecutive parts of the
// vertex list, in ascending vertex order, and hands out the same intervals
// each time: it is run three times over all shares, to measure the range, to
// count each bucket's entries and to place them. Handing the intervals out
// again instead of keeping them in a list spares building (and paging in) a
// list as large as the result. Each share counts its own entries per bucket,
// and within a bucket share s's entries are placed after those of the shares
// before it, so every bucket's entries come out in vertex order whatever the
// number of shares. The number of shares for the last two passes is kept low
// enough that the per-share counts stay small beside the entries.
template <typename ForEachInterval>
ContourIntervalBuckets build_interval_buckets(const ForEachInterval& for_each_interval, int threads,
                                              std::vector<ContourInterval>& long_intervals) {
  struct Range {
    double lowest = std::numeric_limits<double>::infinity();
    double highest = -std::numeric_limits<double>::infinity();
    double total_length = 0.0;
    size_t count = 0;
  };
  const int shares = std::max(1, threads);
  std::vector<Range> ranges(size_t(shares), Range{});
  run_shares(shares, [&](int s) {
    Range& r = ranges[size_t(s)];
    for_each_interval(s, shares, [&r](const ContourInterval& i) {
      r.lowest = std::min(r.lowest, double(i.lo));
      r.highest = std::max(r.highest, double(i.hi));
      r.total_length += double(i.hi) - double(i.lo);
      ++r.count;
    });
  });
  Range all;
  for (const Range& r : ranges) {
    all.lowest = std::min(all.lowest, r.lowest);
    all.highest = std::max(all.highest, r.highest);
    all.total_length += r.total_length;
    all.count += r.count;
  }
  ContourIntervalBuckets b = bucket_layout(all.lowest, all.highest, all.total_length, all.count);
  if (b.bucket_count == 0) return b;

  const size_t buckets = size_t(b.bucket_count);
  const int parts = int(std::clamp<size_t>(all.count / (4 * buckets), 1, size_t(shares)));
  // cursor[p][k]: first share p's entries of bucket k, then where the next goes.
  std::vector<std::vector<size_t>> cursor(size_t(parts), std::vector<size_t>(buckets, 0));
  std::vector<std::vector<ContourInterval>> long_parts(static_cast<size_t>(parts));
  run_shares(parts, [&](int p) {
    std::vector<size_t>& count = cursor[size_t(p)];
    std::vector<ContourInterval>& longs = long_parts[size_t(p)];
    for_each_interval(p, parts, [&](const ContourInterval& i) {
      const int32_t first = bucket_of(b, i.lo), last = bucket_of(b, i.hi);
      if (last - first >= max_bucket_span) {
        longs.push_back(i);
        return;
      }
      for (int32_t k = first; k <= last; ++k) ++count[size_t(k)];
    });
  });
  size_t placed = 0;
  for (size_t k = 0; k < buckets; ++k) {
    b.bucket_start[k] = placed;
    for (std::vector<size_t>& count : cursor) {
      const size_t n = count[k];
      count[k] = placed;
      placed += n;
    }
  }
  b.bucket_start[buckets] = placed;

  b.entries.resize(placed);
  run_shares(parts, [&](int p) {
    std::vector<size_t>& next = cursor[size_t(p)];
    for_each_interval(p, parts, [&](const ContourInterval& i) {
      const int32_t first = bucket_of(b, i.lo), last = bucket_of(b, i.hi);
      if (last - first >= max_bucket_span) return;
      for (int32_t k = first; k <= last; ++k) b.entries[next[size_t(k)]++] = i;
    });
  });
  for (const std::vector<ContourInterval>& longs : long_parts)
    long_intervals.insert(long_intervals.end(), longs.begin(), longs.end());
  return b;
}
