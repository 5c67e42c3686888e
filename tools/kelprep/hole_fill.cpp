/*
 * Finds enclosed gaps by flood filling in two passes over one state array. Edge nodes go first and
 * mark all open area as 2; whatever nodata is still unmarked after that must be enclosed, so the
 * second pass marks it 1, counts it and measures its extent. Reversing the passes would report
 * open area as holes.
 */
#include "hole_fill.h"

#include <algorithm>

namespace kelvane {

InnerHoles find_inner_holes(const std::vector<float>& z, int32_t width, int32_t height,
                            float nodata) {
  // Widened before multiplying: 50000 by 50000 nodes exceed int32_t.
  const int64_t n = int64_t(width) * height;
  // 0: has a value or not yet reached, 1: a hole, 2: open to the edge.
  std::vector<uint8_t> state(size_t(n), 0);
  std::vector<int64_t> stack;
  const auto flood = [&](int64_t start, uint8_t mark, int32_t* rows, int32_t* cols) {
    int32_t r0 = height, r1 = -1, c0 = width, c1 = -1;
    state[size_t(start)] = mark;
    stack.push_back(start);
    while (!stack.empty()) {
      const int64_t i = stack.back();
      stack.pop_back();
      const int32_t r = int32_t(i / width), c = int32_t(i % width);
      r0 = std::min(r0, r), r1 = std::max(r1, r), c0 = std::min(c0, c), c1 = std::max(c1, c);
      const auto visit = [&](int64_t j) {
        if (state[size_t(j)] == 0 && z[size_t(j)] == nodata) {
          // Marking on push, not on pop, keeps a node from entering the stack twice.
          state[size_t(j)] = mark;
          stack.push_back(j);
        }
      };
      // The column tests stop a step sideways from wrapping into the neighbouring row.
      if (c > 0) visit(i - 1);
      if (c + 1 < width) visit(i + 1);
      if (r > 0) visit(i - width);
      if (r + 1 < height) visit(i + width);
    }
    *rows = r1 - r0 + 1;
    *cols = c1 - c0 + 1;
  };

  int32_t rows = 0, cols = 0;
  for (int32_t r = 0; r < height; ++r)
    for (int32_t c = 0; c < width; ++c) {
      const bool edge = r == 0 || c == 0 || r == height - 1 || c == width - 1;
      const int64_t i = int64_t(r) * width + c;
      if (edge && state[size_t(i)] == 0 && z[size_t(i)] == nodata) flood(i, 2, &rows, &cols);
    }

  InnerHoles h;
  h.hole.assign(size_t(n), 0);
  for (int64_t i = 0; i < n; ++i) {
    if (state[size_t(i)] == 0 && z[size_t(i)] == nodata) {
      // One call marks the whole hole, so its later nodes skip this branch and are only counted
      // below. A hole of 3 rows and 5 columns offers 5 to widest.
      flood(i, 1, &rows, &cols);
      h.widest = std::max({h.widest, rows, cols});
    }
    if (state[size_t(i)] == 1) {
      h.hole[size_t(i)] = 1;
      ++h.nodes;
    }
  }
  return h;
}

}  // namespace kelvane
