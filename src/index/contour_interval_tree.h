// A centred interval tree: the long intervals of one search axis, those that
// would span too many buckets.
//
// Each node has a centre c, the median of the endpoints of the intervals
// given to it. The intervals that contain c stay at the node, listed twice:
// ascending by lo and descending by hi. Those wholly below c go to the lower
// subtree, those wholly above it to the upper one. A query for g walks one
// path down from the root. At a node with g < c every interval of the node
// has hi >= c > g, so it contains g exactly when lo <= g: the ascending list
// is read until lo > g, and only the lower subtree can hold more. g > c is the
// mirror image, and g == c takes the whole node and ends the walk. At most
// half of a node's intervals lie wholly on either side of the median, so the
// depth is at most log2(n) + 1, and a query costs the depth plus the number of
// intervals it reports.
#pragma once

#include <cstdint>
#include <vector>

#include "index/contour_interval.h"

namespace kelvane {

struct IntervalTreeNode {
  float centre = 0.0f;
  int32_t below = -1;  // node index of the lower subtree, -1 for none
  int32_t above = -1;  // node index of the upper subtree, -1 for none
  // The node's intervals: by_lo[begin] to by_lo[end - 1], and the same range of by_hi.
  uint32_t begin = 0;
  uint32_t end = 0;
};

struct IntervalKey {
  float key;  // lo in by_lo, hi in by_hi
  int32_t vertex;
};

// nodes[0] is the root; no nodes for no intervals.
struct ContourIntervalTree {
  std::vector<IntervalTreeNode> nodes;
  std::vector<IntervalKey> by_lo;
  std::vector<IntervalKey> by_hi;
};

// Builds the tree over intervals with finite bounds, lo <= hi.
ContourIntervalTree build_interval_tree(std::vector<ContourInterval> intervals);

// Appends the vertex of every interval that contains g (lo <= g <= hi) to
// vertices, in no particular order. Nothing for a NaN g.
void collect_intervals_containing(const ContourIntervalTree& tree, float g,
                                  std::vector<int32_t>& vertices);

}  // namespace kelvane
