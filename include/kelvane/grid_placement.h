// Where a grid's nodes lie, as GIS tools and the program each see them.
//
// A grid is first chosen as GDAL chooses one (raster_grid_for: the outer
// cell edges, the cell size and the counts of gdalwarp's -te, -tr, -ts and
// -tap, in float64), then placed on the program's float32 settings
// (place_kelvane_grid), which keeps it or, on request, snaps it to binary
// fractions. The raster grid keeps the float64 geotransform exactly as asked
// for; the program's settings are the float32 nodes nearest to it.
//
// Drift. The program places line i at a running value: the corner stepped i times by the
// spacing, each step rounded to float32. The label, and every GIS that reads
// the grid, put line i at corner +/- i * spacing. The two agree only while
// every step is exact, which holds for corners and spacings that are binary
// fractions k / 2^m small enough for float32; otherwise they drift apart over
// many lines. kelvane's switch "/g" places every line at the float32 of
// corner +/- i * spacing instead.
#pragma once

#include <cstdint>
#include <string>

#include "kelvane/kelvane.h"

namespace kelvane {

// The most latitude and longitude lines that a run of the program accepts.
constexpr int32_t kelvane_max_nlat = 1000000;
constexpr int32_t kelvane_max_nlon = 1000000;

// ---------------------------------------------------------------------------
// One direction of a grid

// Lines start at `first` and step by a spacing towards `far`: eastwards
// (direction +1, longitude lines) or southwards (direction -1, latitude
// lines).
struct GridAxis {
  float first = 0.0f;
  double far = 0.0;
  int direction = +1;
};

// The last of n lines as kelvane derives it for its label: first +/- (n - 1)
// * step in double, stored as float32.
float last_line(const GridAxis& a, float step, int32_t n);

// True when the last of n lines lies at or beyond the far edge.
bool covers(const GridAxis& a, float step, int32_t n);

// The distance in degrees from the first line to the far edge.
double span(const GridAxis& a);

// The fewest lines (at least 2) that reach the far edge at the given spacing,
// or limit + 1 when more than limit lines would be needed.
int32_t count_for_spacing(const GridAxis& a, float step, int32_t limit);

// ---------------------------------------------------------------------------
// Drift-free running positions

// Snapping changes a spacing by less than this fraction of the one asked for.
constexpr double max_snap_change = 0.005;

// True when each of the n running positions first, first +/- step, ...
// (every step rounded to float32, as kelvane steps them) equals first +/- i *
// step exactly. direction is +1 (eastwards) or -1 (southwards).
bool running_positions_exact(float first, float step, int direction, int32_t n);

// The largest distance in degrees between a running position and first +/- i
// * step, over the n lines.
double running_drift(float first, float step, int direction, int32_t n);

// The lines of one direction as kelvane gets them.
struct AxisLines {
  float first = 0.0f;
  float step = 0.0f;
  int32_t count = 0;
};

// The binary-fraction lines nearest to the request whose running positions
// are exact. For m = 0, 1, 2, ... in turn:
// - the spacing becomes d = k / 2^m, k = round(wanted * 2^m); with
//   fixed_count > 0, k is rounded up instead, so that that many lines still
//   reach the far edge;
// - the corner moves outwards (north for latitude lines, west for longitude
//   lines) to the next multiple of 2^-m, or of 2^-(m+1) when k is 1, which
//   keeps the edge covered and moves it by less than half a spacing;
// - the count is fixed_count, or with fixed_count 0 the fewest lines that
//   reach the far edge, at most limit.
// The first m at which d is within max_snap_change of wanted and every
// running position is exact gives *out. Returns false when there is none
// before k outgrows float32's 24-bit significand.
bool snap_axis(const GridAxis& axis, double wanted, int32_t fixed_count, int32_t limit,
               AxisLines* out);

enum class PositionFix {
  none,          // the running positions are exact as asked for
  snapped,       // corner, spacing or count changed to make them exact
  exact_switch,  // kept as asked for; kelvane needs "/g"
};

// What became of one direction of the grid.
struct AxisFix {
  PositionFix fix = PositionFix::none;
  bool snapping_off = false;  // with exact_switch: snapping was not allowed
  double wanted = 0.0;        // the spacing asked for, or derived from a count
  AxisLines asked;            // the lines as composed from the request
  AxisLines lines;            // the lines kelvane gets
};

// Makes one direction drift-free: the lines as asked for are kept when their
// running positions are exact, else snapped by snap_axis when snap allows it
// and that succeeds (the count kept with fixed_count), else kept and marked
// for "/g".
AxisFix fix_axis(const GridAxis& axis, double wanted, const AxisLines& asked, bool fixed_count,
                 int32_t limit, bool snap);

struct GridSnapping {
  AxisFix lat;
  AxisFix lon;
};

// True when either direction needs kelvane's "/g", which serves both.
bool needs_exact_positions(const GridSnapping& s);

// ---------------------------------------------------------------------------
// The grid in GDAL's terms and in the program's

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
  // The extent and spacings are in a projected CRS's units (x for lon, y for
  // lat), not degrees: no latitude bound applies.
  bool planar = false;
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

// Takes off the rows and columns whose cells reach beyond latitude -90 to 90
// or longitude -180 to 180 (a grid suggested round a pole, say, padded by a
// cell on each side): the rest keep their positions. Returns false, with the
// grid unchanged, when no cell lies within them.
bool keep_on_globe(RasterGrid* grid);

// A float32 printed with the fewest digits of "%.9g" form that read back, by
// a "%f" scan, as exactly the same float32.
std::string float_argument(float v);

}  // namespace kelvane
