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
// interval, for the interval tree. The buckets are built by a team of threads
// (index/contour_bucket_build.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "index/contour_interval.h"
#include "index/contour_storage.h"

namespace kelvane {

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

}  // namespace kelvane
