// The positions of the grid lines along each axis.
#pragma once

#include <vector>

#include "core/grid_settings.h"

namespace kelvane {

// Latitude of every row, from upper_left_lat southward. By default a float32
// running value with dlat subtracted once per row, never multiplied out; with
// exact positions, the float32 rounding of upper_left_lat - r * dlat taken in
// double.
std::vector<float> row_latitudes(const GridSettings& s, bool exact_positions);

// Longitude of every column, from upper_left_lon eastward, likewise with dlon
// added once per column (or upper_left_lon + c * dlon).
std::vector<float> column_longitudes(const GridSettings& s, bool exact_positions);

}  // namespace kelvane
