/*
 * Sorts contour intervals into equal-width buckets laid out one after another in a single array,
 * so that a query reads one contiguous run. The range and mean length of the intervals fix the
 * layout, which must be set before bucket_of can place anything. Long intervals go to the caller's
 * list instead.
 */
#include "interp/contour_interval_buckets.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Both end buckets count: buckets 0 to 7 make 8 and are listed, 0 to 8 make 9 and are long.
bool is_long(const ContourIntervalBuckets& b, const ContourInterval& i) {
  return bucket_of(b, i.hi) - bucket_of(b, i.lo) + 1 > max_bucket_span;
}

}  // namespace

// Two passes over the intervals: the first counts each bucket's entries, the
// second places them; both visit the intervals in vertex order, so every
// bucket's entries come out in that order.
ContourIntervalBuckets build_interval_buckets(const std::vector<ContourInterval>& intervals,
                                              std::vector<ContourInterval>& long_intervals) {
  ContourIntervalBuckets b;
  if (intervals.empty()) return b;
  double lowest = std::numeric_limits<double>::infinity();
  double highest = -lowest;
  double total_length = 0.0;
  for (const ContourInterval& i : intervals) {
    lowest = std::min(lowest, double(i.lo));
    highest = std::max(highest, double(i.hi));
    total_length += double(i.hi) - double(i.lo);
  }
  const double range = highest - lowest;
  const double n = double(intervals.size());
  // Four intervals of total length 2 over a range of 10 give max(0.5, 2.5) = 2.5, so 4 buckets.
  const double width = std::max(total_length / n, range / n);
  const double buckets = width > 0.0 ? std::ceil(range / width) : 1.0;
  b.bucket_count = int32_t(std::clamp(buckets, 1.0, n));
  b.origin = lowest;
  // With scale 0, bucket_of sends every coordinate to bucket 0.
  b.scale = range > 0.0 ? double(b.bucket_count) / range : 0.0;

  b.bucket_start.assign(size_t(b.bucket_count) + 1, 0);
  for (const ContourInterval& i : intervals) {
    if (is_long(b, i)) continue;
    for (int32_t k = bucket_of(b, i.lo), last = bucket_of(b, i.hi); k <= last; ++k)
      ++b.bucket_start[size_t(k) + 1];
  }
  // Counts sit one place up, so the running sum turns them into start offsets.
  for (size_t k = 1; k < b.bucket_start.size(); ++k) b.bucket_start[k] += b.bucket_start[k - 1];

  b.entries.resize(b.bucket_start.back());
  std::vector<size_t> next(b.bucket_start.begin(), b.bucket_start.end() - 1);
  for (const ContourInterval& i : intervals) {
    if (is_long(b, i)) {
      long_intervals.push_back(i);
      continue;
    }
    for (int32_t k = bucket_of(b, i.lo), last = bucket_of(b, i.hi); k <= last; ++k)
      b.entries[next[size_t(k)]++] = i;
  }
  return b;
}
