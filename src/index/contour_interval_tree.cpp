/*
 * Builds a centred interval tree by partitioning the interval list in place, and collects the
 * intervals that contain a value. A node is stored before its subtrees, so the root is node 0,
 * where the search starts. Each node owns one index range, valid in both by_lo and by_hi, and the
 * search reads it from the front until a key fails.
 */
#include "index/contour_interval_tree.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace kelvane {

namespace {

struct TreeBuilder {
  ContourIntervalTree& tree;
  std::vector<ContourInterval>& intervals;
  std::vector<float> ends;  // scratch: the endpoints of one node's intervals

  // Builds the subtree over intervals[begin, end) and returns its node index.
  int32_t build(size_t begin, size_t end) {
    if (begin == end) return -1;
    ends.clear();
    for (size_t i = begin; i < end; ++i) {
      ends.push_back(intervals[i].lo);
      ends.push_back(intervals[i].hi);
    }
    // For [1,2], [3,9] and [5,6] the sorted ends are 1, 2, 3, 5, 6, 9 and the centre is 5: [1,2]
    // goes below, the other two stay. As the centre is an endpoint of some interval, at least one
    // stays here, so the recursion ends.
    const auto median = ends.begin() + std::ptrdiff_t(ends.size() / 2);
    std::nth_element(ends.begin(), median, ends.end());
    // Copied out, since the recursive calls overwrite ends.
    const float centre = *median;

    const auto first = intervals.begin() + std::ptrdiff_t(begin);
    const auto last = intervals.begin() + std::ptrdiff_t(end);
    const auto below_end =
        std::partition(first, last, [centre](const ContourInterval& i) { return i.hi < centre; });
    const auto here_end = std::partition(
        below_end, last, [centre](const ContourInterval& i) { return i.lo <= centre; });

    const int32_t id = int32_t(tree.nodes.size());
    IntervalTreeNode node;
    node.centre = centre;
    node.begin = uint32_t(tree.by_lo.size());
    for (auto i = below_end; i != here_end; ++i) {
      tree.by_lo.push_back({i->lo, i->vertex});
      tree.by_hi.push_back({i->hi, i->vertex});
    }
    node.end = uint32_t(tree.by_lo.size());
    // Sorting to the end of the list touches this node's keys alone, because the subtrees append
    // theirs later; the recursion must therefore come after both sorts.
    std::sort(tree.by_lo.begin() + node.begin, tree.by_lo.end(),
              [](const IntervalKey& a, const IntervalKey& b) { return a.key < b.key; });
    std::sort(tree.by_hi.begin() + node.begin, tree.by_hi.end(),
              [](const IntervalKey& a, const IntervalKey& b) { return a.key > b.key; });
    tree.nodes.push_back(node);

    const size_t below_count = size_t(below_end - first);
    const size_t upper_begin = size_t(here_end - intervals.begin());
    const int32_t below = build(begin, begin + below_count);
    const int32_t above = build(upper_begin, end);
    // Looked up again by id: the recursive calls grow nodes, which may move its elements.
    tree.nodes[size_t(id)].below = below;
    tree.nodes[size_t(id)].above = above;
    return id;
  }
};

}  // namespace

ContourIntervalTree build_interval_tree(std::vector<ContourInterval> intervals) {
  ContourIntervalTree tree;
  TreeBuilder builder{tree, intervals, {}};
  builder.build(0, intervals.size());
  return tree;
}

void collect_intervals_containing(const ContourIntervalTree& tree, float g,
                                  std::vector<int32_t>& vertices) {
  // A NaN fails both comparisons below and would otherwise report the root's whole list.
  if (std::isnan(g)) return;
  int32_t n = tree.nodes.empty() ? -1 : 0;
  while (n >= 0) {
    const IntervalTreeNode& node = tree.nodes[size_t(n)];
    if (g < node.centre) {
      for (uint32_t i = node.begin; i < node.end && tree.by_lo[i].key <= g; ++i)
        vertices.push_back(tree.by_lo[i].vertex);
      n = node.below;
    } else if (g > node.centre) {
      for (uint32_t i = node.begin; i < node.end && tree.by_hi[i].key >= g; ++i)
        vertices.push_back(tree.by_hi[i].vertex);
      n = node.above;
    } else {
      for (uint32_t i = node.begin; i < node.end; ++i) vertices.push_back(tree.by_lo[i].vertex);
      n = -1;
    }
  }
}

}  // namespace kelvane
