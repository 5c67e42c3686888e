/*
 * Turns an extent and a request into a grid in two forms: a raster of cells in double, and
 * kelvane's nodes in float32 at the cell centres. compose_grid runs raster_grid_for first and
 * place_kelvane_grid on its result; the second may snap a direction and then adjusts the raster to
 * match. extent_of and keep_on_globe work on a finished raster. Output grids are written only on
 * success.
 */
#include "kelvane/grid_placement.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/grid_settings.h"

namespace kelvane {

static_assert(kelvane_max_nlat == max_grid_lines && kelvane_max_nlon == max_grid_lines);

namespace {

std::string number(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.9g", v);
  return buf;
}

// The lines of spacing step that gdalwarp fits into span: (span + step / 2)
// / step, truncated; limit + 1 when that exceeds limit.
int64_t lines_in(double span, double step, int32_t limit) {
  // Adding half a step rounds to the nearest count: with step 3, a span of 10 gives 3 lines and a
  // span of 11 gives 4.
  const double n = (span + step / 2.0) / step;
  // The comparison is made in double so that a huge quotient is never cast. limit + 1 is enough
  // for the caller to see that the grid is too large.
  return n < double(limit) + 1.0 ? int64_t(n) : int64_t(limit) + 1;
}

std::string too_many_lines() {
  return "the grid needs more nodes than kelvane holds (at most " +
         std::to_string(kelvane_max_nlat) + " latitude lines by " +
         std::to_string(kelvane_max_nlon) + " longitude lines); choose a coarser spacing";
}

}  // namespace

bool raster_grid_for(const GeoExtent& extent, const GridRequest& request, RasterGrid* grid,
                     std::string* error) {
  const GeoExtent& e = extent;
  // Finiteness is tested first because comparisons with NaN are false and would let it through.
  // Equal bounds pass here; a missing width or height is dealt with by the sizing below.
  if (!std::isfinite(e.lon_min) || !std::isfinite(e.lon_max) || !std::isfinite(e.lat_min) ||
      !std::isfinite(e.lat_max) || e.lon_min > e.lon_max || e.lat_min > e.lat_max) {
    *error = "the extent " + number(e.lon_min) + " " + number(e.lat_min) + " " + number(e.lon_max) +
             " " + number(e.lat_max) + " is not a box of lon_min lat_min lon_max lat_max";
    return false;
  }
  if (!request.planar && (e.lat_min < -90.0 || e.lat_max > 90.0)) {
    *error = "the extent's latitudes " + number(e.lat_min) + " to " + number(e.lat_max) +
             " lie outside -90 to 90";
    return false;
  }
  const double width = e.lon_max - e.lon_min;
  const double height = e.lat_max - e.lat_min;

  GridRequest r = request;
  if (r.sizing == GridSizing::automatic) {
    // Aims at about 100 cells along the longer side. A width of 12.3456 gives a side of 0.123456,
    // a unit of 0.001 and a spacing of 0.123.
    const double side = std::max(width, height) / 100.0;
    if (!(side > 0.0)) {
      *error = "the extent is a single point; give an extent (-te) or a spacing (-tr)";
      return false;
    }
    // Three significant digits keep the spacing readable on the command line.
    const double unit = std::pow(10.0, std::floor(std::log10(side)) - 2.0);
    // From here an automatic request follows the spacing branch. Only the copy r changes.
    r.sizing = GridSizing::spacing;
    r.dlat = r.dlon = std::round(side / unit) * unit;
  }

  RasterGrid g;
  GeoExtent a = e;
  int64_t nlat = 0, nlon = 0;
  if (r.sizing == GridSizing::spacing) {
    // Written as a negated comparison so that NaN is refused as well.
    if (!(r.dlat > 0.0) || !(r.dlon > 0.0) || !std::isfinite(r.dlat) || !std::isfinite(r.dlon)) {
      *error = "the spacings must be positive numbers of degrees";
      return false;
    }
    // Moves the edges outwards to multiples of the spacing: 10.3 to 12.1 at 0.5 becomes 10 to
    // 12.5.
    if (r.tap) {
      a.lon_min = std::floor(e.lon_min / r.dlon) * r.dlon;
      a.lon_max = std::ceil(e.lon_max / r.dlon) * r.dlon;
      a.lat_min = std::floor(e.lat_min / r.dlat) * r.dlat;
      a.lat_max = std::ceil(e.lat_max / r.dlat) * r.dlat;
    }
    g.dlon = r.dlon;
    g.dlat = r.dlat;
    nlon = lines_in(a.lon_max - a.lon_min, g.dlon, kelvane_max_nlon);
    nlat = lines_in(a.lat_max - a.lat_min, g.dlat, kelvane_max_nlat);
    // A span below half a step rounds to no line at all: 0.4 at spacing 1 gives 0.
    if (nlon < 1 || nlat < 1) {
      const bool narrow = nlon < 1;
      *error = std::string("the extent's ") + (narrow ? "width " : "height ") +
               number(narrow ? a.lon_max - a.lon_min : a.lat_max - a.lat_min) + " holds no " +
               (narrow ? "column" : "row") + " of " + number(narrow ? g.dlon : g.dlat) +
               " degrees; give a larger extent (-te) or a finer spacing (-tr)";
      return false;
    }
  } else {
    if (r.nlat < 1 || r.nlon < 1) {
      *error = "a grid needs at least 1 node in each direction";
      return false;
    }
    // Dividing a zero side by the node count would give a spacing of 0.
    if (!(width > 0.0) || !(height > 0.0)) {
      *error = std::string("the extent has no ") + (width > 0.0 ? "height" : "width") +
               " to divide into nodes; give an extent (-te) or a spacing (-tr)";
      return false;
    }
    nlon = r.nlon;
    nlat = r.nlat;
    g.dlon = width / r.nlon;
    g.dlat = height / r.nlat;
  }
  if (nlat > kelvane_max_nlat || nlon > kelvane_max_nlon) {
    *error = too_many_lines();
    return false;
  }
  // The left and top edges are kept; the others follow from count times spacing. With a given
  // spacing they can miss the extent by up to half a step.
  g.left = a.lon_min;
  g.top = a.lat_max;
  g.nlon = int32_t(nlon);
  g.nlat = int32_t(nlat);
  *grid = g;
  return true;
}

bool place_kelvane_grid(const RasterGrid& raster, const GridRequest& request, ComposedGrid* grid,
                        std::string* error) {
  if (raster.nlat > kelvane_max_nlat || raster.nlon > kelvane_max_nlon) {
    *error = too_many_lines();
    return false;
  }
  ComposedGrid c;
  c.raster = raster;
  GridGeometry& k = c.kelvane;
  // The nodes sit at the cell centres; kelvane holds them as float32.
  k.upper_left_lat = float(raster.top - raster.dlat / 2.0);
  // Half a cell in from the edge: left 10 and dlon 0.5 put the first node at 10.25.
  k.upper_left_lon = float(raster.left + raster.dlon / 2.0);
  k.dlat = float(raster.dlat);
  k.dlon = float(raster.dlon);
  k.nlat = raster.nlat;
  k.nlon = raster.nlon;
  // A positive double can still round to zero as a float32.
  if (!(k.dlat > 0.0f) || !(k.dlon > 0.0f)) {
    *error = "the spacings are too small for float32 degrees";
    return false;
  }

  const bool counted = request.sizing == GridSizing::node_count;
  // The far position is the centre of the last cell, kept in double. With top 10, dlat 1 and 4
  // rows, the nodes run from 9.5 down to 6.5, hence the direction -1.
  const GridAxis lat_axis{k.upper_left_lat, raster.top - (raster.nlat - 0.5) * raster.dlat, -1};
  const GridAxis lon_axis{k.upper_left_lon, raster.left + (raster.nlon - 0.5) * raster.dlon, +1};
  GridSnapping& s = c.snapping;
  // Each direction is settled separately, so one may be snapped while the other stays. counted
  // tells whether the request fixed the number of nodes.
  s.lat = fix_axis(lat_axis, raster.dlat, {k.upper_left_lat, k.dlat, k.nlat}, counted,
                   kelvane_max_nlat, request.snap);
  s.lon = fix_axis(lon_axis, raster.dlon, {k.upper_left_lon, k.dlon, k.nlon}, counted,
                   kelvane_max_nlon, request.snap);
  // A snapped direction is a different grid: the raster follows its nodes.
  if (s.lat.fix == PositionFix::snapped) {
    k.upper_left_lat = s.lat.lines.first;
    k.dlat = s.lat.lines.step;
    k.nlat = s.lat.lines.count;
    // Derived from the new float32 values, so these lines must follow the assignments above. The
    // edge lies half a cell outside the first node.
    c.raster.dlat = double(k.dlat);
    c.raster.top = double(k.upper_left_lat) + double(k.dlat) / 2.0;
    c.raster.nlat = k.nlat;
  }
  if (s.lon.fix == PositionFix::snapped) {
    k.upper_left_lon = s.lon.lines.first;
    k.dlon = s.lon.lines.step;
    k.nlon = s.lon.lines.count;
    c.raster.dlon = double(k.dlon);
    // Subtracted here, where the latitude adds: the left edge lies west of the first node.
    c.raster.left = double(k.upper_left_lon) - double(k.dlon) / 2.0;
    c.raster.nlon = k.nlon;
  }
  *grid = c;
  return true;
}

bool compose_grid(const GeoExtent& extent, const GridRequest& request, ComposedGrid* grid,
                  std::string* error) {
  RasterGrid raster;
  // The second step runs only if the first has filled raster.
  return raster_grid_for(extent, request, &raster, error) &&
         place_kelvane_grid(raster, request, grid, error);
}

GeoExtent extent_of(const RasterGrid& g) {
  return {g.left, g.top - g.nlat * g.dlat, g.left + g.nlon * g.dlon, g.top};
}

// With top 90.5 and dlat 1, one row goes and the top becomes 89.5. The work is done on a copy, so
// the caller's grid is unchanged when the result is false.
bool keep_on_globe(RasterGrid* grid) {
  RasterGrid g = *grid;
  // Whole cells from each side, each edge computed as extent_of computes it.
  int32_t north = 0, south = 0, west = 0, east = 0;
  while (north < g.nlat && g.top - north * g.dlat > 90.0) ++north;
  while (south < g.nlat - north && g.top - (g.nlat - south) * g.dlat < -90.0) ++south;
  while (west < g.nlon && g.left + west * g.dlon < -180.0) ++west;
  while (east < g.nlon - west && g.left + (g.nlon - east) * g.dlon > 180.0) ++east;
  // The south and east loops stop at what north and west left over, so equality means that no row
  // or column remains.
  if (north + south >= g.nlat || west + east >= g.nlon) return false;
  // Only cuts at the north and west move the corner; those at the south and east just lower the
  // counts.
  g.top -= north * g.dlat;
  g.nlat -= north + south;
  g.left += west * g.dlon;
  g.nlon -= west + east;
  *grid = g;
  return true;
}

std::string float_argument(float v) {
  char buf[40];
  // Takes the fewest digits, from 6 up, that read back as the same float32; 9 are enough for any
  // finite one.
  for (int digits = 6; digits <= 9; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, double(v));
    if (std::strtof(buf, nullptr) == v) break;
  }
  return buf;
}

}  // namespace kelvane
