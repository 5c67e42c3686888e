/*
 * Chooses one axis's uniform bucket grid from the intervals' overall range, total length and
 * number; the entries stay empty.
 */
#include "index/contour_interval_buckets.h"

#include <algorithm>
#include <cmath>

namespace kelvane {

ContourIntervalBuckets bucket_layout(double lowest, double highest, double total_length,
                                     size_t count) {
  ContourIntervalBuckets b;
  if (count == 0) return b;
  const double range = highest - lowest;
  const double n = double(count);
  // With 100 intervals of total length 50 over a range of 10, this is max(4 * 50 / 100, 10 / 100)
  // = 2, hence 5 buckets.
  const double width = std::max(bucket_width_per_mean_length * total_length / n, range / n);
  const double buckets = width > 0.0 ? std::ceil(range / width) : 1.0;
  b.bucket_count = int32_t(std::clamp(buckets, 1.0, n));
  b.origin = lowest;
  // With a zero range, scale 0 makes bucket_of return bucket 0 for every coordinate.
  b.scale = range > 0.0 ? double(b.bucket_count) / range : 0.0;
  b.bucket_start.assign(size_t(b.bucket_count) + 1, 0);
  return b;
}

}  // namespace kelvane
