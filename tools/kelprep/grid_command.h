// The grid that kelprep proposes to kelvane, and the kelvane command line that
// asks for it. A grid is first chosen as GDAL chooses one (raster_grid_for:
// outer cell edges, cell size, counts), then placed on kelvane's float32
// command line (place_kelvane_grid), which keeps it or, on request, snaps it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/grid_settings.h"
#include "grid_snap.h"

namespace kelvane {

// A longitude/latitude box in degrees, bounds inclusive: for a grid, the
// outer edges of its cells.
struct GeoExtent {
  double lon_min = 0.0;
  double lat_min = 0.0;
  double lon_max = 0.0;
  double lat_max = 0.0;
};

enum class GridSizing {
  automatic,   // equal cells in both directions: 1/100 of the longer side,
               // to three significant digits
  spacing,     // dlon and dlat given (-tr)
  node_count,  // nlon and nlat given (-ts)
};

struct GridRequest {
  GridSizing sizing = GridSizing::automatic;
  double dlon = 0.0;  // with GridSizing::spacing
  double dlat = 0.0;
  int32_t nlon = 0;  // with GridSizing::node_count
  int32_t nlat = 0;
  bool tap = false;   // align the extent to multiples of the spacing (-tap)
  bool snap = false;  // snap corner and spacing to binary fractions (-snap)
};

// A north-up grid as GDAL describes a raster: the outer edges of its cells
// and their size, node (r, c) at the centre of cell (r, c). Its geotransform
// is {left, dlon, 0, top, 0, -dlat}.
struct RasterGrid {
  double left = 0.0;  // west edge of column 0
  double top = 0.0;   // north edge of row 0
  double dlon = 0.0;  // cell width, positive
  double dlat = 0.0;  // cell height, positive
  int32_t nlon = 0;   // columns
  int32_t nlat = 0;   // rows
};

// The grid as kelvane reads it from its command line: float32 position of
// the upper-left node, float32 spacings, node counts.
struct GridGeometry {
  float upper_left_lat = 0.0f;
  float upper_left_lon = 0.0f;
  float dlat = 0.0f;
  float dlon = 0.0f;
  int32_t nlat = 0;
  int32_t nlon = 0;
};

// A grid in both forms, and how its positions were kept exact.
struct ComposedGrid {
  RasterGrid raster;  // where the nodes are meant to be, as the output raster says
  GridGeometry kelvane;
  GridSnapping snapping;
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

// The grid that gdalwarp makes for -te extent with -tr, -ts or -tap, in
// double precision: with a spacing, -tap first moves the extent's edges
// outwards to multiples of it, and the counts are (span + spacing / 2) /
// spacing, truncated; with counts, the spacing is the span over the count.
// An automatic request takes a spacing of 1/100 of the longer side, to three
// significant digits, in both directions. The grid keeps the extent's west
// and north edges.
//
// Returns false with a message in *error when the extent is no box of
// latitudes within -90 to 90, a spacing is not positive, a count is below 1,
// the extent has no width or height to give a row or a column, or the grid
// needs more lines than kelvane holds.
bool raster_grid_for(const GeoExtent& extent, const GridRequest& request, RasterGrid* grid,
                     std::string* error);

// Places a raster grid on kelvane's command line: the upper-left node and
// the spacings as the nearest float32 values. Each direction is then made
// drift-free by fix_axis: kept when its float32 running positions are exact,
// else (with request.snap) snapped to binary fractions, else kept and marked
// for kelvane's "/g". A snapped direction moves the raster grid with it; the
// others keep it as given. Fails, with a message, only when the grid holds
// more lines than kelvane does.
bool place_kelvane_grid(const RasterGrid& raster, const GridRequest& request, ComposedGrid* grid,
                        std::string* error);

// raster_grid_for, then place_kelvane_grid.
bool compose_grid(const GeoExtent& extent, const GridRequest& request, ComposedGrid* grid,
                  std::string* error);

// The outer edges of a raster grid.
GeoExtent extent_of(const RasterGrid& g);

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
