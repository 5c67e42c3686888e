// Fitting a grid to kelvane's spline border, which needs crossings on every
// edge of the grid: the grid's edges are checked where kelvane puts them
// and, where allowed, moved inwards by whole rows and columns until each
// crosses enough contour lines.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "grid_command.h"

namespace kelvane {

// kelvane's border fails on a latitude edge of fewer crossings ("Not enough
// points at lat0"), and splines a longitude edge only from this many.
constexpr int border_crossings_needed = 3;

// The crossings of a whole latitude or longitude line (EdgeCrossings in
// kelprep).
struct CrossingCounts {
  std::function<int(float)> at_latitude;
  std::function<int(float)> at_longitude;
};

// Rows and columns taken off each side of the grid.
struct BorderInset {
  int32_t north = 0;
  int32_t south = 0;
  int32_t west = 0;
  int32_t east = 0;
  bool any() const { return north || south || west || east; }
};

// Checks that each edge of the grid, at the float32 position kelvane derives
// for it, crosses at least border_crossings_needed contour lines. When one
// does not and may_inset allows it, that side moves inwards to the first row
// or column that does, in the kelvane geometry and the raster grid alike, and
// the new edges are checked again; *inset says how far each side moved.
// Returns false with a message that names the failing edge and the reach of
// the grid lines that cross enough, followed by remedy (what the user can do
// about it), when insetting is not allowed; or, naming the most crossings of
// any line, when no grid line of that direction crosses enough.
bool fit_border(const CrossingCounts& counts, bool may_inset, const std::string& remedy,
                ComposedGrid* grid, BorderInset* inset, std::string* error);

// The report line of an inset, or "" without one.
std::string inset_report(const BorderInset& inset);

}  // namespace kelvane
