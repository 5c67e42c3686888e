// Fitting a grid to the spline border, which needs crossings on every
// edge of the grid: the grid's edges are checked where the program puts them
// and, where allowed, moved inwards by whole rows and columns until each
// crosses enough contour lines.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "kelvane/contour_lines.h"
#include "kelvane/grid_placement.h"

namespace kelvane {

// The program's border fails on a latitude edge of fewer crossings ("Not enough
// points at lat0"), and splines a longitude edge only from this many.
constexpr int border_crossings_needed = 3;

// Counting where grid lines cross the contour lines of a data set, with the
// same in-memory search that a run makes, so that a front end knows before
// the run what the spline border will find on the grid's edges.
class EdgeCrossings {
 public:
  // Indexes the lines as a run reads them back from the data set they are
  // written to: each with the bounding box of its points.
  explicit EdgeCrossings(const std::vector<ContourLine>& lines);
  ~EdgeCrossings();
  EdgeCrossings(const EdgeCrossings&) = delete;
  EdgeCrossings& operator=(const EdgeCrossings&) = delete;

  // The crossings of the whole latitude line lat, or longitude line lon,
  // before merging; search_limit when there are at least that many.
  int at_latitude(float lat) const;
  int at_longitude(float lon) const;

  // The most crossings that the border search takes from one edge.
  static constexpr int search_limit = 5000;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The crossings of a whole latitude or longitude line (EdgeCrossings, or a
// stand-in).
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

// Checks that each edge of the grid, at the float32 position the program derives
// for it, crosses at least border_crossings_needed contour lines. When one
// does not and may_inset allows it, that side moves inwards to the first row
// or column that does, in the float32 geometry and the raster grid alike, and
// the new edges are checked again; *inset says how far each side moved.
// Returns false with a message that names the failing edge and the reach of
// the grid lines that cross enough, followed by remedy (what the user can do
// about it), when insetting is not allowed; or, naming the most crossings of
// any line, when no grid line of that direction crosses enough.
// option is how the user asks for the border: the message begins with it
// ("-border: the north edge ...") and, when no line crosses enough, ends
// "leave out <option>".
// In a planar grid (Coordinates::planar: the lines and the program's
// settings are offsets from the grid's north-west node, grid->raster in the
// CRS's units) the computation is the same; the messages name rows and
// columns by the y and x of their nodes in grid->raster ("the north edge of
// the grid, y 4415875, crosses ...", "The rows of the grid that cross 3 or
// more reach from y 4413125 to y 4386875: ...").
bool fit_border(const CrossingCounts& counts, bool may_inset, const std::string& option,
                const std::string& remedy, ComposedGrid* grid, BorderInset* inset,
                std::string* error, Coordinates coordinates = Coordinates::geographic);
// The same for the option "-border".
bool fit_border(const CrossingCounts& counts, bool may_inset, const std::string& remedy,
                ComposedGrid* grid, BorderInset* inset, std::string* error);

// The report line of an inset, or "" without one.
std::string inset_report(const BorderInset& inset);

// fit_border with the crossings of the lines, counted by EdgeCrossings.
bool fit_border(const std::vector<ContourLine>& lines, bool may_inset, const std::string& option,
                const std::string& remedy, ComposedGrid* grid, BorderInset* inset,
                std::string* error, Coordinates coordinates = Coordinates::geographic);

}  // namespace kelvane
