// Building an axis's buckets (index/contour_interval_buckets.h) with a team
// of threads (index/contour_team.h).
//
// The intervals are not kept in a list: for_each_interval hands them out
// afresh for each of three passes, which spares building (and paging in) a
// list as large as the result. for_each_interval(share, shares, visit) calls
// visit(const ContourInterval&) for every interval of the share-th of
// `shares` consecutive parts of the vertex list, in ascending vertex order,
// and hands out the same intervals each time; the intervals must have finite
// bounds, lo <= hi.
//   1. Every share measures its part: lowest lo, highest hi, total length and
//      number. Share 0 then lays out the buckets.
//   2. Every share counts its own entries per bucket and keeps its long
//      intervals. Share 0 then turns the counts into each share's first place
//      per bucket: within a bucket, share s's entries come after those of the
//      shares before it, so every bucket's entries are in vertex order
//      whatever the number of shares.
//   3. Every share places its entries. Share 0 then joins the long intervals,
//      in vertex order.
// Passes 2 and 3 use no more shares than keep the per-share counts small
// beside the entries (parts); the others wait.
#pragma once

#include <algorithm>
#include <cstddef>
#include <limits>
#include <vector>

#include "index/contour_interval_buckets.h"
#include "index/contour_team.h"

namespace kelvane {

struct IntervalRange {
  double lowest = std::numeric_limits<double>::infinity();
  double highest = -std::numeric_limits<double>::infinity();
  double total_length = 0.0;
  size_t count = 0;
};

// The state of one team's build; every share works on the same one.
struct BucketBuild {
  explicit BucketBuild(int shares)
      : shares(shares), sync(shares), ranges(static_cast<size_t>(shares)) {}
  int shares;
  TeamSync sync;
  std::vector<IntervalRange> ranges;  // pass 1, per share
  int parts = 1;                      // shares that take part in passes 2 and 3
  // cursor[p][k]: share p's entries in bucket k (pass 2), then where its next
  // one goes (pass 3).
  std::vector<std::vector<size_t>> cursor;
  std::vector<std::vector<ContourInterval>> long_parts;
  ContourIntervalBuckets buckets;               // the result
  std::vector<ContourInterval> long_intervals;  // the result: in vertex order
};

// Share `share` of the team's work; every share of the team must run it at
// the same time, as they wait for one another between the passes.
template <typename ForEachInterval>
void build_buckets_share(BucketBuild& b, const ForEachInterval& for_each_interval, int share) {
  team_step(b.sync, [&] {
    IntervalRange& r = b.ranges[size_t(share)];
    for_each_interval(share, b.shares, [&r](const ContourInterval& i) {
      r.lowest = std::min(r.lowest, double(i.lo));
      r.highest = std::max(r.highest, double(i.hi));
      r.total_length += double(i.hi) - double(i.lo);
      ++r.count;
    });
  });
  team_step(b.sync, [&] {
    if (share != 0) return;
    IntervalRange all;
    for (const IntervalRange& r : b.ranges) {
      all.lowest = std::min(all.lowest, r.lowest);
      all.highest = std::max(all.highest, r.highest);
      all.total_length += r.total_length;
      all.count += r.count;
    }
    b.buckets = bucket_layout(all.lowest, all.highest, all.total_length, all.count);
    const size_t buckets = size_t(b.buckets.bucket_count);
    b.parts =
        buckets == 0 ? 1 : int(std::clamp<size_t>(all.count / (4 * buckets), 1, size_t(b.shares)));
    b.cursor.assign(size_t(b.parts), std::vector<size_t>(buckets, 0));
    b.long_parts.assign(size_t(b.parts), {});
  });
  const ContourIntervalBuckets& layout = b.buckets;
  team_step(b.sync, [&] {
    if (share >= b.parts || layout.bucket_count == 0) return;
    std::vector<size_t>& count = b.cursor[size_t(share)];
    std::vector<ContourInterval>& longs = b.long_parts[size_t(share)];
    for_each_interval(share, b.parts, [&](const ContourInterval& i) {
      const int32_t first = bucket_of(layout, i.lo), last = bucket_of(layout, i.hi);
      if (last - first >= max_bucket_span) {
        longs.push_back(i);
        return;
      }
      for (int32_t k = first; k <= last; ++k) ++count[size_t(k)];
    });
  });
  team_step(b.sync, [&] {
    if (share != 0 || b.buckets.bucket_count == 0) return;
    size_t placed = 0;
    for (size_t k = 0; k < size_t(b.buckets.bucket_count); ++k) {
      b.buckets.bucket_start[k] = placed;
      for (std::vector<size_t>& count : b.cursor) {
        const size_t n = count[k];
        count[k] = placed;
        placed += n;
      }
    }
    b.buckets.bucket_start.back() = placed;
    b.buckets.entries.resize(placed);
  });
  team_step(b.sync, [&] {
    if (share >= b.parts || layout.bucket_count == 0) return;
    std::vector<size_t>& next = b.cursor[size_t(share)];
    ContourInterval* entries = b.buckets.entries.data();
    for_each_interval(share, b.parts, [&](const ContourInterval& i) {
      const int32_t first = bucket_of(layout, i.lo), last = bucket_of(layout, i.hi);
      if (last - first >= max_bucket_span) return;
      for (int32_t k = first; k <= last; ++k) entries[next[size_t(k)]++] = i;
    });
  });
  if (share != 0 || b.sync.failed) return;
  try {
    for (const std::vector<ContourInterval>& longs : b.long_parts)
      b.long_intervals.insert(b.long_intervals.end(), longs.begin(), longs.end());
    b.cursor.clear();
    b.long_parts.clear();
  } catch (...) {
    keep_team_failure(b.sync);
  }
}

}  // namespace kelvane
