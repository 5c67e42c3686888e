/*
 * Sets up a contour grid that is interpolated directly in a projected CRS. The CRS is settled
 * first, as a WKT string that stays empty when the grid remains in longitude/latitude; then come
 * the node layout, the contours shifted to that layout, and the library's own description of it.
 * Lines and grid must come from the same RasterGrid, since both count from its north-west node.
 */
#include "native_grid.h"

#include <cpl_conv.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <cstdio>

namespace kelvane {

bool native_grid_crs(const KelprepOptions& o, const LikeRaster* like, std::string* wkt,
                     std::string* error) {
  wkt->clear();
  // The return value reports errors alone; whether the grid is native shows in wkt. A -like raster
  // that is not planar therefore returns true with wkt empty.
  if (like) {
    if (like->planar) *wkt = like->wkt;
    return true;
  }
  if (o.raster.target_srs.empty()) return true;
  OGRSpatialReference srs;
  if (srs.SetFromUserInput(o.raster.target_srs.c_str()) != OGRERR_NONE) {
    *error = "could not read the coordinate system '" + o.raster.target_srs + "' (-t_srs)";
    return false;
  }
  if (!srs.IsProjected()) return true;
  if (o.grid.snap) {
    // A native grid places every node at its offset from the north-west
    // node: there are no float32 running positions to keep exact, and a
    // snapped spacing would only move the cells off the size asked for.
    *error = std::string(
                 "-snap snaps a longitude/latitude grid for kelvane's float32 running "
                 "positions; a grid in '") +
             (srs.GetName() ? srs.GetName() : o.raster.target_srs.c_str()) +
             "' is made natively, every node exactly where the output raster puts it: leave "
             "out -snap";
    return false;
  }
  char* text = nullptr;
  srs.exportToWkt(&text);
  *wkt = text ? text : "";
  CPLFree(text);
  return true;
}

bool native_raster_grid(const KelprepOptions& o, const LikeRaster* like,
                        const GeoExtent& lines_extent, RasterGrid* grid, std::string* error) {
  if (like) {
    *grid = like->own;
    return true;
  }
  // Works on a copy, so the caller's options keep their own planar and snap values.
  GridRequest request = o.grid;
  request.planar = true;
  request.snap = false;
  return raster_grid_for(o.have_extent ? o.extent : lines_extent, request, grid, error);
}

std::vector<ContourLine> offset_lines(const ContourRead& read, const RasterGrid& grid) {
  // left and top are cell edges, so the node lies half a cell inside: left 500000 with dlon 10
  // gives x0 500005, and a point at x 500025 becomes 20, column 2. Subtracting in double first
  // matters because float32 near 5000000 resolves only steps of 0.5.
  const double x0 = grid.left + grid.dlon / 2.0, y0 = grid.top - grid.dlat / 2.0;
  std::vector<ContourLine> lines(read.planar.size());
  for (size_t k = 0; k < read.planar.size(); ++k) {
    lines[k].attribute = read.lines[k].attribute;
    lines[k].points.reserve(read.planar[k].size());
    for (const LonLat& p : read.planar[k])
      lines[k].points.push_back({float(p.lat - y0), float(p.lon - x0)});
  }
  return lines;
}

ContourSet contour_set_of(const std::vector<ContourLine>& lines) {
  ContourSet set;
  for (const ContourLine& line : lines)
    set.add_line(line.attribute, line.points.data(), line.points.size());
  return set;
}

ComposedGrid offset_grid(const RasterGrid& grid) {
  ComposedGrid g;
  g.raster = grid;
  g.kelvane = {0.0f, 0.0f, float(grid.dlat), float(grid.dlon), grid.nlat, grid.nlon};
  return g;
}

bool fit_native_border(const std::vector<ContourLine>& lines, const KelprepOptions& o,
                       ComposedGrid* grid, BorderInset* inset, std::string* error) {
  // An edge may move only when neither -like nor -te fixed the extent; -tr or -ts alone still
  // counts as chosen here.
  const bool chosen = o.like.empty() && !o.have_extent;
  const std::string remedy =
      o.like.empty() ? "give -te within them, or leave out -border" : "leave out -border";
  return fit_border(lines, chosen, "-border", remedy, grid, inset, error, Coordinates::planar);
}

GridSpec native_spec(const ComposedGrid& grid, float flex, const KelvaneSwitches& switches) {
  GridSpec spec;
  spec.coordinates = Coordinates::planar;
  spec.north = grid.kelvane.upper_left_lat;
  spec.west = grid.kelvane.upper_left_lon;
  spec.dlat = grid.kelvane.dlat;
  spec.dlon = grid.kelvane.dlon;
  spec.rows = grid.kelvane.nlat;
  spec.cols = grid.kelvane.nlon;
  spec.flex = flex;
  spec.border = switches.spline_border;
  // Inverted: allowing violations means not clamping.
  spec.clamp = !switches.allow_violations;
  spec.exact_positions = true;
  spec.relax_iterations = switches.relax_steps;
  return spec;
}

}  // namespace kelvane
