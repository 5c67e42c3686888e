#include "kelvane/node_fill.h"

#include <algorithm>

namespace kelvane {

namespace {

// Marks the nodes without value that are not connected to the grid's edge
// through nodes without value side by side as FillKind::inside, the others
// as FillKind::beyond (for now); returns the most rows or columns that one
// hole spans.
int32_t mark_holes(const float* z, int32_t width, int32_t height, float nodata,
                   std::vector<FillKind>& kind) {
  // 0: has a value or not yet reached, 1: a hole, 2: open to the edge.
  std::vector<uint8_t> state(kind.size(), 0);
  std::vector<int64_t> stack;
  const auto flood = [&](int64_t start, uint8_t mark) {
    int32_t r0 = height, r1 = -1, c0 = width, c1 = -1;
    state[size_t(start)] = mark;
    stack.push_back(start);
    while (!stack.empty()) {
      const int64_t i = stack.back();
      stack.pop_back();
      const int32_t r = int32_t(i / width), c = int32_t(i % width);
      r0 = std::min(r0, r), r1 = std::max(r1, r), c0 = std::min(c0, c), c1 = std::max(c1, c);
      const auto visit = [&](int64_t j) {
        if (state[size_t(j)] == 0 && z[j] == nodata) {
          state[size_t(j)] = mark;
          stack.push_back(j);
        }
      };
      if (c > 0) visit(i - 1);
      if (c + 1 < width) visit(i + 1);
      if (r > 0) visit(i - width);
      if (r + 1 < height) visit(i + width);
    }
    return std::max(r1 - r0 + 1, c1 - c0 + 1);
  };

  for (int32_t r = 0; r < height; ++r)
    for (int32_t c = 0; c < width; ++c) {
      const bool edge = r == 0 || c == 0 || r == height - 1 || c == width - 1;
      const int64_t i = int64_t(r) * width + c;
      if (edge && state[size_t(i)] == 0 && z[i] == nodata) flood(i, 2);
    }
  int32_t widest = 0;
  for (size_t i = 0; i < kind.size(); ++i) {
    if (state[i] == 0 && z[i] == nodata) widest = std::max(widest, flood(int64_t(i), 1));
    kind[i] = state[i] == 1 ? FillKind::inside : state[i] == 2 ? FillKind::beyond : kind[i];
  }
  return widest;
}

// The squared straight-line distance, in cells, from every node to the
// nearest node with a value, where it is at most limit; larger distances come
// out as more than limit * limit. Felzenszwalb and Huttenlocher's two passes:
// down each column, then the lower envelope of parabolas along each row.
std::vector<double> squared_distances(const std::vector<FillKind>& kind, int32_t width,
                                      int32_t height, int32_t limit) {
  const double far = double(limit) + 1.0;
  std::vector<double> f(kind.size());
  for (int32_t c = 0; c < width; ++c) {
    double d = far;
    for (int32_t r = 0; r < height; ++r) {
      const size_t i = size_t(r) * size_t(width) + size_t(c);
      d = kind[i] == FillKind::valued ? 0.0 : std::min(far, d + 1.0);
      f[i] = d;
    }
    d = far;
    for (int32_t r = height - 1; r >= 0; --r) {
      const size_t i = size_t(r) * size_t(width) + size_t(c);
      d = kind[i] == FillKind::valued ? 0.0 : std::min(far, d + 1.0);
      f[i] = std::min(f[i], d);
      f[i] *= f[i];
    }
  }
  std::vector<double> row(static_cast<size_t>(width)), out(kind.size());
  std::vector<int32_t> apex(static_cast<size_t>(width));
  std::vector<double> from(static_cast<size_t>(width) + 1);
  for (int32_t r = 0; r < height; ++r) {
    double* line = f.data() + size_t(r) * size_t(width);
    std::copy(line, line + width, row.begin());
    // apex[k]: the node of the k-th parabola of the envelope, which is the
    // lowest from from[k] to from[k + 1].
    int32_t k = 0;
    apex[0] = 0;
    from[0] = -1e300;
    from[1] = 1e300;
    const auto meet = [&](int32_t q, int32_t v) {
      return ((row[size_t(q)] + double(q) * q) - (row[size_t(v)] + double(v) * v)) /
             (2.0 * (q - v));
    };
    for (int32_t q = 1; q < width; ++q) {
      double s = meet(q, apex[size_t(k)]);
      while (s <= from[size_t(k)]) {
        --k;
        s = meet(q, apex[size_t(k)]);
      }
      ++k;
      apex[size_t(k)] = q;
      from[size_t(k)] = s;
      from[size_t(k) + 1] = 1e300;
    }
    k = 0;
    for (int32_t q = 0; q < width; ++q) {
      while (from[size_t(k) + 1] < q) ++k;
      const int32_t v = apex[size_t(k)];
      out[size_t(r) * size_t(width) + size_t(q)] = double(q - v) * (q - v) + row[size_t(v)];
    }
  }
  return out;
}

}  // namespace

NodeFill plan_node_fill(const float* z, int32_t width, int32_t height, float nodata) {
  NodeFill plan;
  if (width <= 0 || height <= 0) return plan;
  plan.kind.assign(size_t(width) * size_t(height), FillKind::valued);
  plan.widest_hole = mark_holes(z, width, height, nodata, plan.kind);
  bool any_value = false, any_beyond = false;
  for (const FillKind k : plan.kind) {
    any_value |= k == FillKind::valued;
    any_beyond |= k == FillKind::beyond;
  }
  if (any_beyond) {
    // Without any value there is nothing to fill from.
    const std::vector<double> d2 =
        any_value ? squared_distances(plan.kind, width, height, fill_distance)
                  : std::vector<double>(plan.kind.size(), 2.0 * fill_distance * fill_distance);
    const double reach = double(fill_distance) * fill_distance;
    for (size_t i = 0; i < plan.kind.size(); ++i)
      if (plan.kind[i] == FillKind::beyond && d2[i] > reach) plan.kind[i] = FillKind::out_of_reach;
  }
  for (const FillKind k : plan.kind) {
    plan.inside += k == FillKind::inside;
    plan.beyond += k == FillKind::beyond;
    plan.out_of_reach += k == FillKind::out_of_reach;
  }
  if (plan.any()) plan.search_distance = double(std::max(fill_distance, plan.widest_hole)) + 1.0;
  return plan;
}

FillCounts keep_planned_fill(const NodeFill& plan, float* filled, float nodata) {
  FillCounts counts;
  for (size_t i = 0; i < plan.kind.size(); ++i) {
    switch (plan.kind[i]) {
      case FillKind::valued:
        break;
      case FillKind::out_of_reach:
        filled[i] = nodata;
        ++counts.without_value;
        break;
      case FillKind::inside:
        (filled[i] != nodata ? counts.inside : counts.without_value) += 1;
        break;
      case FillKind::beyond:
        (filled[i] != nodata ? counts.beyond : counts.without_value) += 1;
        break;
    }
  }
  return counts;
}

}  // namespace kelvane
