#include "kelvane/node_fill.h"

#include <algorithm>
#include <climits>
#include <cstddef>

namespace kelvane {

namespace {

// A run of nodes without value side by side in one row, from column first
// up to (not including) end.
struct Run {
  int32_t row;
  int32_t first;
  int32_t end;
};

// Marks the nodes without value that are not connected to the grid's edge
// through nodes without value side by side as FillKind::inside, the others
// as FillKind::beyond (for now); returns the most rows or columns that one
// hole spans. The areas without value are found as runs along the rows,
// joined where runs of neighbouring rows share a column.
int32_t mark_holes(const float* z, int32_t width, int32_t height, float nodata,
                   std::vector<FillKind>& kind) {
  std::vector<Run> runs;
  std::vector<size_t> row_start(size_t(height) + 1, 0);
  for (int32_t r = 0; r < height; ++r) {
    row_start[size_t(r)] = runs.size();
    const float* line = z + size_t(r) * size_t(width);
    for (int32_t c = 0; c < width;) {
      if (line[c] != nodata) {
        ++c;
        continue;
      }
      const int32_t first = c;
      while (c < width && line[c] == nodata) ++c;
      runs.push_back({r, first, c});
    }
  }
  row_start[size_t(height)] = runs.size();

  // Union-find over the runs, with the reach of each area kept at its root.
  std::vector<size_t> parent(runs.size());
  for (size_t i = 0; i < parent.size(); ++i) parent[i] = i;
  const auto root = [&](size_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  };
  for (int32_t r = 1; r < height; ++r) {
    size_t above = row_start[size_t(r) - 1];
    const size_t above_end = row_start[size_t(r)];
    for (size_t i = row_start[size_t(r)]; i < row_start[size_t(r) + 1]; ++i) {
      while (above < above_end && runs[above].end <= runs[i].first) ++above;
      for (size_t j = above; j < above_end && runs[j].first < runs[i].end; ++j) {
        const size_t a = root(i), b = root(j);
        if (a != b) parent[std::max(a, b)] = std::min(a, b);
      }
    }
  }
  struct Area {
    bool open = false;  // reaches the grid's edge
    int32_t r0 = INT32_MAX, r1 = -1, c0 = INT32_MAX, c1 = -1;
  };
  std::vector<Area> areas(runs.size());
  for (size_t i = 0; i < runs.size(); ++i) {
    const Run& run = runs[i];
    Area& area = areas[root(i)];
    area.open |= run.row == 0 || run.row == height - 1 || run.first == 0 || run.end == width;
    area.r0 = std::min(area.r0, run.row), area.r1 = std::max(area.r1, run.row);
    area.c0 = std::min(area.c0, run.first), area.c1 = std::max(area.c1, run.end - 1);
  }
  int32_t widest = 0;
  for (size_t i = 0; i < runs.size(); ++i) {
    const Area& area = areas[root(i)];
    if (!area.open) widest = std::max({widest, area.r1 - area.r0 + 1, area.c1 - area.c0 + 1});
    const size_t at = size_t(runs[i].row) * size_t(width);
    std::fill(kind.begin() + ptrdiff_t(at + size_t(runs[i].first)),
              kind.begin() + ptrdiff_t(at + size_t(runs[i].end)),
              area.open ? FillKind::beyond : FillKind::inside);
  }
  return widest;
}

// Marks the nodes of kind beyond that lie farther than limit cells, in a
// straight line, from every node with a value as out of reach.
// Felzenszwalb and Huttenlocher's distance transform in two passes: the
// distance to the nearest value down each column (held capped at limit + 1,
// in a byte per node), then the lower envelope of parabolas along each row.
void mark_out_of_reach(std::vector<FillKind>& kind, int32_t width, int32_t height, int32_t limit) {
  const int far = limit + 1;
  static_assert(fill_distance + 1 <= 255, "the column distances are held in a byte");
  std::vector<uint8_t> column(kind.size());
  // Down the columns, row by row: the distance to the nearest value above,
  // then below.
  std::vector<int> d(static_cast<size_t>(width), far);
  for (int32_t r = 0; r < height; ++r)
    for (int32_t c = 0; c < width; ++c) {
      const size_t i = size_t(r) * size_t(width) + size_t(c);
      int& above = d[size_t(c)];
      above = kind[i] == FillKind::valued ? 0 : std::min(far, above + 1);
      column[i] = uint8_t(above);
    }
  std::fill(d.begin(), d.end(), far);
  for (int32_t r = height - 1; r >= 0; --r)
    for (int32_t c = 0; c < width; ++c) {
      const size_t i = size_t(r) * size_t(width) + size_t(c);
      int& below = d[size_t(c)];
      below = kind[i] == FillKind::valued ? 0 : std::min(far, below + 1);
      column[i] = uint8_t(std::min(int(column[i]), below));
    }
  const double reach = double(limit) * limit;
  std::vector<double> f(static_cast<size_t>(width));
  std::vector<int32_t> apex(static_cast<size_t>(width));
  std::vector<double> from(static_cast<size_t>(width) + 1);
  for (int32_t r = 0; r < height; ++r) {
    const size_t row = size_t(r) * size_t(width);
    for (int32_t q = 0; q < width; ++q)
      f[size_t(q)] = double(column[row + size_t(q)]) * column[row + size_t(q)];
    // apex[k]: the node of the k-th parabola of the envelope, which is the
    // lowest from from[k] to from[k + 1].
    int32_t k = 0;
    apex[0] = 0;
    from[0] = -1e300;
    from[1] = 1e300;
    const auto meet = [&](int32_t q, int32_t v) {
      return ((f[size_t(q)] + double(q) * q) - (f[size_t(v)] + double(v) * v)) / (2.0 * (q - v));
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
      FillKind& node = kind[row + size_t(q)];
      if (node == FillKind::beyond && double(q - v) * (q - v) + f[size_t(v)] > reach)
        node = FillKind::out_of_reach;
    }
  }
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
    if (any_value) {
      mark_out_of_reach(plan.kind, width, height, fill_distance);
    } else {
      // Without any value there is nothing to fill from.
      std::replace(plan.kind.begin(), plan.kind.end(), FillKind::beyond, FillKind::out_of_reach);
    }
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
