// The holes inside a grid's data: nodes without value that nodes with values
// enclose, as opposed to the area without data around the lines, which
// reaches the grid's edge.
#pragma once

#include <cstdint>
#include <vector>

namespace kelvane {

struct InnerHoles {
  std::vector<uint8_t> hole;  // per node, row by row: 1 inside a hole
  int64_t nodes = 0;          // nodes in holes
  int32_t widest = 0;         // the most rows or columns that one hole spans
};

// The nodes equal to nodata that are not connected, through nodes equal to
// nodata side by side (not diagonally), to the grid's edge. z holds height
// rows of width values.
InnerHoles find_inner_holes(const std::vector<float>& z, int32_t width, int32_t height,
                            float nodata);

}  // namespace kelvane
