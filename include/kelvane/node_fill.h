// Filling a grid's nodes without value, on request (kelprep's -fill, Python's
// contours_to_dem(fill=True), the QGIS plugin's Fill): which nodes are
// filled, how far GDAL's fill-nodata searches for them, and the counts
// reported. The values themselves come from GDAL's fill-nodata (inverse
// distance weighting of the nearest values it finds, no smoothing), which
// the front ends call; everything else is decided here, once.
//
// A node without value is one of two kinds:
// - inside the data: a hole that nodes with values enclose, that is, not
//   connected to the grid's edge through nodes without value side by side
//   (diagonal contact does not count). Every such node is filled, however
//   large the hole.
// - beyond the data: connected to the grid's edge, as the margins beyond the
//   outermost contour are. Such a node is filled up to the grid's edge when it
//   lies within fill_distance cells (straight-line distance between nodes,
//   counted in rows and columns) of a node with value; one farther out stays
//   without value, for a value guessed from that far is no elevation.
//
// Use: plan_node_fill on the grid, GDAL's fill-nodata on a copy of it with
// search_distance as its maximum search distance and no smoothing, then
// keep_planned_fill on that copy.
#pragma once

#include <cstdint>
#include <vector>

namespace kelvane {

// How far beyond the data the fill reaches, in cells: GDAL's own default for
// gdal_fillnodata.
constexpr int32_t fill_distance = 100;

enum class FillKind : uint8_t {
  valued = 0,        // has a value
  inside = 1,        // without value, in a hole inside the data: filled
  beyond = 2,        // without value, open to the edge, within reach: filled
  out_of_reach = 3,  // without value, open to the edge, farther: stays
};

struct NodeFill {
  std::vector<FillKind> kind;  // per node, row by row
  int64_t inside = 0;          // nodes of kind inside
  int64_t beyond = 0;          // nodes of kind beyond
  int64_t out_of_reach = 0;    // nodes of kind out_of_reach
  int32_t widest_hole = 0;     // the most rows or columns that one hole spans
  // The maximum search distance, in cells, to give GDAL's fill-nodata so
  // that it reaches every node to be filled: fill_distance + 1, or the
  // widest hole + 1 when that is more. 0 when nothing is to be filled.
  double search_distance = 0.0;
  bool any() const { return inside + beyond > 0; }
};

// Classifies the nodes of z, height rows of width values, where nodata
// marks a node without value.
NodeFill plan_node_fill(const float* z, int32_t width, int32_t height, float nodata);

// The nodes that got a value, and those that have none after the fill.
struct FillCounts {
  int64_t inside = 0;         // filled inside the data
  int64_t beyond = 0;         // filled beyond it, towards the grid's edge
  int64_t without_value = 0;  // nodes still without value
  int64_t filled() const { return inside + beyond; }
};

// Takes GDAL's fill of the planned grid: filled holds plan.kind.size()
// values, the grid as GDAL's fill-nodata left it. Nodes out of reach are set
// back to nodata, so that only the planned nodes keep GDAL's values; returns
// what was filled and what stays without value (a planned node that GDAL
// found no value for among them).
FillCounts keep_planned_fill(const NodeFill& plan, float* filled, float nodata);

}  // namespace kelvane
