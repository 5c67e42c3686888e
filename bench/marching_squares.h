// Contour lines of a raster by marching squares.
//
// For a level L a node is "above" when z >= L. An edge between two valid
// nodes of different class is crossed once, at the linear interpolation
// t = (L - za) / (zb - za) along it; every cell with four valid corners joins
// its crossed edges in pairs (a saddle, four crossed edges, is resolved by the
// mean of its corners: the above corners connect through the centre when the
// mean is above). Segments that share an edge are linked into polylines; a
// chain that returns to its start is closed by repeating its first point,
// the others end where the raster or its valid nodes end.
//
// Levels are the multiples of interval between the lowest and highest valid
// value. Lines longer than the data set's point limit are split into pieces
// that share their end points.
#pragma once

#include <cstdint>
#include <vector>

#include "input/dataset_writer.h"
#include "raster.h"

namespace kelvane {

std::vector<ContourLine> contour_raster(const Raster& raster, int interval);

// The number of points contour_raster gives for interval, to within the
// edges along the border of the valid nodes: one per crossed edge and level.
int64_t count_contour_points(const Raster& raster, int interval);

}  // namespace kelvane
