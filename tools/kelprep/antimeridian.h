// The antimeridian, longitude 180 = -180, where a latitude/longitude grid
// ends: lines that cross it are cut there, and a data set whose lines lie on
// both sides of it has no one grid that covers it.
#pragma once

#include <string>
#include <vector>

#include "grid_command.h"
#include "input/dataset_writer.h"

namespace kelvane {

struct LonLat {
  double lon = 0.0;
  double lat = 0.0;
};

// The pieces of a line whose longitudes all lie within -180 to 180, cut
// where it crosses the antimeridian, as float32 data set points. A segment
// crosses it when its longitudes differ by more than 180 degrees: the shorter
// way round the globe is across it (a difference of exactly 180 stays within
// -180 to 180). The crossing's latitude is interpolated linearly in longitude
// and latitude; the piece before it ends there, at longitude 180 or -180, and
// the next piece begins at the same latitude on the other side. A line that
// only touches the antimeridian is not cut, and its points on it take the
// sign of its side. Pieces of a single point, left where a line begins or
// ends on the antimeridian and goes across, are passed over.
std::vector<std::vector<ContourPoint>> split_at_antimeridian(const std::vector<LonLat>& line);

// Where a data set's lines lie around the antimeridian.
struct AntimeridianSides {
  // The narrowest band of longitudes that holds every line crosses the
  // antimeridian: its widest stretch without lines is not the one around
  // longitude 180 = -180.
  bool both = false;
  GeoExtent up_to_180;       // with both: the box of the lines east of that
                             // stretch, which reach towards 180
  GeoExtent from_minus_180;  // with both: the box of the lines west of it,
                             // which reach towards -180
};

// lines must not be empty and every line must have a point.
AntimeridianSides antimeridian_sides(const std::vector<ContourLine>& lines);

// Checks that an extent given for the grid (-te) lies within longitude -180
// to 180, on one side of the antimeridian, as every line does: kelprep does
// not wrap longitudes. Returns false with a message otherwise.
bool check_extent_longitudes(const GeoExtent& extent, std::string* error);

}  // namespace kelvane
