// The grid that kelprep proposes to kelvane, and the kelvane command line that
// asks for it. The whole choice of corner, spacing and node counts sits in
// compose_grid, so that a different placement rule changes one function.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/grid_settings.h"
#include "grid_snap.h"

namespace kelvane {

// A longitude/latitude box in degrees, bounds inclusive.
struct GeoExtent {
  double lon_min = 0.0;
  double lat_min = 0.0;
  double lon_max = 0.0;
  double lat_max = 0.0;
};

enum class GridSizing {
  automatic,   // equal spacing in both directions: 1/100 of the longer side,
               // to three significant digits
  spacing,     // dlon and dlat given
  node_count,  // nlon and nlat given
};

struct GridRequest {
  GridSizing sizing = GridSizing::automatic;
  double dlon = 0.0;  // with GridSizing::spacing
  double dlat = 0.0;
  int32_t nlon = 0;  // with GridSizing::node_count
  int32_t nlat = 0;
  bool snap = true;  // snap corner and spacing so that positions stay exact
};

// The grid as kelvane reads it from its command line: float32 corner and
// spacings, node counts.
struct GridGeometry {
  float upper_left_lat = 0.0f;
  float upper_left_lon = 0.0f;
  float dlat = 0.0f;
  float dlon = 0.0f;
  int32_t nlat = 0;
  int32_t nlon = 0;
};

// The most latitude and longitude lines that a kelvane run accepts.
constexpr int32_t kelvane_max_nlat = max_grid_lines;
constexpr int32_t kelvane_max_nlon = max_grid_lines;

// The kelvane switches that kelprep can pass on.
struct KelvaneSwitches {
  bool spline_border = false;     // "/b"
  bool allow_violations = false;  // "/v OFF"
  bool save_picture = false;      // "/p"
  bool exact_positions = false;   // "/g"
};

// Chooses a grid whose nodes cover the extent, its bounds taken as the
// nearest float32 values: the upper-left node lies on the extent's north-west
// corner, and the lower-right node as kelvane derives it (upper_left -
// (n - 1) * spacing in double, stored as float32) at or beyond its south-east
// corner. A spacing is used as the nearest float32; a node count gets the
// spacing of the extent divided into n - 1 steps, rounded up as far as
// needed. Each direction has at least two nodes.
//
// Then each direction is made drift-free by fix_axis: kept when its float32
// running positions are exact, else (with request.snap) snapped to binary
// fractions, the spacing by less than max_snap_change, the corner outwards by
// less than half a spacing so that the extent stays covered, the count
// re-derived for a spacing and kept for a node count; else kept as composed
// and marked for kelvane's "/g". *snapping says what was done.
//
// Returns false with a message in *error when the request cannot be met: a
// non-positive spacing, fewer than two nodes, an extent without width or
// height for a node count, or more nodes than kelvane holds.
bool compose_grid(const GeoExtent& extent, const GridRequest& request, GridGeometry* grid,
                  GridSnapping* snapping, std::string* error);

// A float32 printed with the fewest digits of "%.9g" form that read back, by
// a "%f" scan, as exactly the same float32.
std::string float_argument(float v);

// The kelvane command line, program name first:
// kelvane in out lat lon dlat dlon nlat nlon flex [/b] [/v OFF] [/p] [/g].
std::vector<std::string> kelvane_arguments(const std::string& input_name,
                                           const std::string& output_name, const GridGeometry& grid,
                                           float flex, const KelvaneSwitches& switches);

// The arguments as one line that a POSIX shell reads back as the same words.
std::string shell_line(const std::vector<std::string>& args);

}  // namespace kelvane
