// Contour lines on their way into a data set: lines of points with their
// contour values, fitted into the data set's layout (16-bit point counts) and
// into one latitude/longitude grid (longitudes -180 to 180, cut at the
// antimeridian).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kelvane/kelvane.h"

namespace kelvane {

// A point of a data set line: latitude, longitude in degrees.
using ContourPoint = LatLon;

struct ContourLine {
  int32_t attribute = 0;  // the line's contour value (Z)
  std::vector<ContourPoint> points;
};

// Largest number of lines and of points per line that the file layout holds
// (both are stored as 16-bit signed counts).
constexpr int32_t max_data_set_lines = 32767;
constexpr int32_t max_line_points = 32767;

// ---------------------------------------------------------------------------
// Long lines

// Splits every line of more than max_points points into consecutive pieces of
// at most max_points points, each piece beginning at the last point of the one
// before, so that the pieces hold every segment of the line exactly once. The
// pieces keep the line's attribute and follow each other in place of the line;
// shorter lines pass unchanged. max_points is at least 2.
std::vector<ContourLine> split_long_lines(const std::vector<ContourLine>& lines,
                                          int32_t max_points = max_line_points);

// ---------------------------------------------------------------------------
// The antimeridian, longitude 180 = -180, where a latitude/longitude grid
// ends: lines that cross it are cut there, and a data set whose lines lie on
// both sides of it has no one grid that covers it.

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
// ends on the antimeridian and goes across, are passed over. The longitudes
// given lie within -180 to 180.
//
// A grid whose longitudes go beyond -180 to 180 (a raster of 0 to 360, say)
// takes its lines in its own frame of longitudes, seam - 360 to seam
// (longitude_seam): the lines are then cut where they cross the seam instead,
// in the same way, and the pieces' longitudes lie within that frame. With the
// seam at 180 nothing differs from the antimeridian's cut.
std::vector<std::vector<ContourPoint>> split_at_antimeridian(const std::vector<LonLat>& line,
                                                             double seam = 180.0);

// The seam of the frame of longitudes of a grid whose nodes (or cells) run
// from lon_min to lon_max: 180 when they lie within -180 to 180, else the
// longitude opposite the grid's middle, as far from the grid as the globe
// allows. A grid more than 360 degrees wide has no frame; the caller refuses
// it.
double longitude_seam(double lon_min, double lon_max);

// The box of every point of the lines, as the data set stores each line's
// box (float32 longitudes and latitudes); all 0 without any point.
GeoExtent extent_of(const std::vector<ContourLine>& lines);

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

// The refusal of a grid over lines on both sides of the antimeridian, with
// the suggestion of one grid per side: option is how the caller's user gives
// an extent: a command-line option ("-te", followed by lon_min lat_min
// lon_max lat_max) or a parameter's name ("EXTENT", then
// =lon_min,lon_max,lat_min,lat_max [EPSG:4326]).
std::string both_sides_message(const AntimeridianSides& sides, const std::string& option);

// Checks that an extent given for the grid lies within longitude -180 to
// 180, on one side of the antimeridian, as every line does: longitudes are
// not wrapped. Returns false with a message otherwise, which names the
// program that does not wrap them.
bool check_extent_longitudes(const GeoExtent& extent, const std::string& program,
                             std::string* error);

// ---------------------------------------------------------------------------
// The data set files

// Writes the data set <base>.bin, <base>.hdr and <base>.atr, each line's box
// computed from its points: the new files replace the earlier ones as one
// unit, all three or none. Returns false with a message in *error when the
// lines do not fit the layout or a file cannot be written.
bool write_contour_lines(const std::string& base, const std::vector<ContourLine>& lines,
                         std::string* error);

}  // namespace kelvane
