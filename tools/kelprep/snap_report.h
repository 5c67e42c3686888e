// The lines that kelprep prints about the snapping of its grid: what it
// changed to keep the float32 running positions exact, or why it adds "/g".
#pragma once

#include <string>

#include "grid_command.h"
#include "kelvane/grid_placement.h"

namespace kelvane {

// One line per change, latitudes first:
//   Spacing snapped: dlat 0.0007 -> 0.000701904296875 (+0.27 %) so that the
//     grid positions stay exact in float32
//   Corner snapped: lat 50.17 -> 50.170013427734375 (1.3e-05 degrees north)
//   Node count: nlat 1001 -> 998
// (each a single line), or for a direction that needs "/g" one line that
// says why and how far its running positions drift. Empty when nothing
// changed.
std::string snapping_report(const GridSnapping& s);

// The grid in GDAL's terms, one line:
//   Grid:       403 x 400 nodes, cells of 0.002 x 0.002 degrees, longitude
//     5.7 to 6.506, latitude 49.4 to 50.2 (the cells' outer edges)
// and for a grid made natively in a projected CRS named native_crs, in its
// units:
//   Grid:       111 x 111 nodes, cells of 90 x 90, x 285000 to 294990, y
//     5502010 to 5512000 in 'WGS 84 / UTM zone 32N' (the cells' outer
//     edges), gridded in it natively
std::string grid_report(const RasterGrid& g, const std::string& native_crs = "");

}  // namespace kelvane
