#include "native_grid.h"

#include <cpl_conv.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <cstdio>

namespace kelvane {

bool native_grid_crs(const KelprepOptions& o, const LikeRaster* like, std::string* wkt,
                     std::string* error) {
  wkt->clear();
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
  char* text = nullptr;
  srs.exportToWkt(&text);
  *wkt = text ? text : "";
  CPLFree(text);
  return true;
}

GeoExtent planar_extent(const ContourRead& read) {
  GeoExtent e{read.planar.front().front().lon, read.planar.front().front().lat,
              read.planar.front().front().lon, read.planar.front().front().lat};
  for (const std::vector<LonLat>& line : read.planar)
    for (const LonLat& p : line) {
      e.lon_min = std::min(e.lon_min, p.lon);
      e.lon_max = std::max(e.lon_max, p.lon);
      e.lat_min = std::min(e.lat_min, p.lat);
      e.lat_max = std::max(e.lat_max, p.lat);
    }
  return e;
}

bool native_raster_grid(const KelprepOptions& o, const LikeRaster* like, const ContourRead& read,
                        RasterGrid* grid, std::string* error) {
  if (like) {
    *grid = like->own;
    return true;
  }
  GridRequest request = o.grid;
  request.planar = true;
  request.snap = false;
  return raster_grid_for(o.have_extent ? o.extent : planar_extent(read), request, grid, error);
}

ContourSet offset_contours(const ContourRead& read, const RasterGrid& grid) {
  const double x0 = grid.left + grid.dlon / 2.0, y0 = grid.top - grid.dlat / 2.0;
  ContourSet set;
  std::vector<LatLon> points;
  for (size_t k = 0; k < read.planar.size(); ++k) {
    points.clear();
    for (const LonLat& p : read.planar[k]) points.push_back({float(p.lat - y0), float(p.lon - x0)});
    set.add_line(read.lines[k].attribute, points.data(), points.size());
  }
  return set;
}

GridSpec native_spec(const RasterGrid& grid, float flex, const KelvaneSwitches& switches) {
  GridSpec spec;
  spec.coordinates = Coordinates::planar;
  spec.north = 0.0f;
  spec.west = 0.0f;
  spec.dlat = float(grid.dlat);
  spec.dlon = float(grid.dlon);
  spec.rows = grid.nlat;
  spec.cols = grid.nlon;
  spec.flex = flex;
  spec.border = switches.spline_border;
  spec.clamp = !switches.allow_violations;
  spec.exact_positions = true;
  spec.relax_iterations = switches.relax_steps;
  return spec;
}

std::string native_grid_report(const RasterGrid& g, const std::string& crs_name) {
  const GeoExtent e = extent_of(g);
  char buf[400];
  std::snprintf(buf, sizeof buf,
                "Grid:       %d x %d nodes, cells of %.10g x %.10g, x %.10g to %.10g, y %.10g to "
                "%.10g in '%s' (the cells' outer edges), gridded in it natively\n",
                int(g.nlon), int(g.nlat), g.dlon, g.dlat, e.lon_min, e.lon_max, e.lat_min,
                e.lat_max, crs_name.c_str());
  return buf;
}

}  // namespace kelvane
