// What a set of contour lines holds: counts, extent and elevation range, and
// the report that kelprep prints about them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "contour_reader.h"
#include "grid_command.h"
#include "kelvane/contour_lines.h"

namespace kelvane {

struct DataSummary {
  int64_t lines = 0;
  int64_t points = 0;
  GeoExtent extent;  // the points' box: longitude/latitude, or x/y in a projected CRS
  int32_t z_min = 0;
  int32_t z_max = 0;
};

// Counts, box and attribute range of data set lines; lines must not be empty
// and every line must have a point.
DataSummary summarize(const std::vector<ContourLine>& lines);

// The same of lines read into a projected grid CRS (read.planar), their box
// in its units; read.planar must not be empty and every line must have a
// point.
DataSummary summarize_planar(const ContourRead& read);

// The report of what was read: the layer, any transformation, what was passed
// over or split (at the antimeridian, or for length), then lines, points, extent, elevation range
// (in elevation units, with the decimals kept), for a z_factor other than 1 the units the grid is
// in, and for decimals kept the factor of the contour values. Lines end in '\n'.
// Lines read into a projected grid CRS (read.planar) are reported in it, with
// the extent as x and y in its units.
std::string summary_text(const std::string& source, const ContourRead& read, const DataSummary& s,
                         int64_t split_lines, double z_factor, const ElevationScale& scale);

}  // namespace kelvane
