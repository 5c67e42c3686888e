// kelprep's rasters, through GDAL's library: the raster whose grid -like
// takes, the output raster that -o NAME.EXT or -of names, and what becomes
// of kelvane's grid after a successful run (its .vrt's scale, the output
// raster in the elevations' own units, warped and filled on request).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "grid_command.h"
#include "kelvane/node_fill.h"
#include "options.h"

namespace kelvane {

// The names that -o and -of give the outputs.
struct OutputPlan {
  std::string kelvane_name;  // kelvane's output name, without extension
  std::string raster_path;   // the output raster; "" for none
  std::string driver;        // its GDAL driver's short name
};

// Decides the outputs: -of names the driver (and, without -o, the raster
// dst_base with the driver's extension); otherwise an -o name whose extension
// a GDAL raster driver that creates files claims is an output raster of that
// driver (GTiff before COG for .tif). A raster's kelvane output name is its
// name without the extension. An -o name ending in .d32, .lbs or .vrt names
// kelvane's outputs; any other name is kelvane's output name as it is.
// Where several drivers claim an extension, one that can hold the grid is
// taken first. Returns false with a message for an unknown driver, one that
// cannot hold the grid's float32 elevations (raster_format_refusal), a
// raster without -run, a raster that would be one of kelvane's own outputs
// or of the data set's files,
// or -co, -t_srs or -fill without a raster. GDAL's drivers must be
// registered.
bool plan_output(const KelprepOptions& o, OutputPlan* plan, std::string* error);

// The grid of a -like raster.
struct LikeRaster {
  RasterGrid grid;          // the longitude/latitude grid for kelvane
  bool same_nodes = false;  // the raster is a north-up longitude/latitude grid
                            // (lonlat_wkt): grid is its own
  // A north-up grid in a projected CRS: own is its grid in its units, for a
  // grid made in that CRS; grid is still the WGS 84 one, or lonlat_problem
  // says why there is none.
  bool planar = false;
  RasterGrid own;
  std::string lonlat_problem;
  // With same_nodes: the seam of its longitudes (longitude_seam), 180 unless
  // its nodes lie beyond -180 to 180 (a raster of 0 to 360).
  double seam = 180.0;
  // With same_nodes in a longitude/latitude CRS other than WGS 84: its WKT,
  // the CRS the lines are read into and the output raster is written in.
  std::string lonlat_wkt;
  std::string wkt;  // the raster's coordinate system
  std::string crs_name;
  double geotransform[6] = {0, 1, 0, 0, 0, 1};
  int32_t width = 0;
  int32_t height = 0;
};

// Opens the raster and takes its grid: its own when it is a north-up grid in
// WGS 84 longitude/latitude (and, for a north-up projected one, its own in
// its units as well); otherwise the grid GDAL's warper suggests for
// its extent in WGS 84, one cell wider on each side so that the warp back
// has data up to the raster's edge. Returns false with a message when the
// raster cannot be opened or has no coordinate system or geotransform, or is
// a WGS 84 grid whose nodes span more than 360 degrees of longitude, or in another
// coordinate system lies on both sides of the antimeridian (for a projected
// grid, that goes to lonlat_problem instead).
bool read_like_raster(const std::string& name, LikeRaster* like, std::string* error);

// Sets the .vrt's coordinate system to wkt: for a grid made on the nodes of
// a raster in a longitude/latitude system other than WGS 84, which kelvane's
// .vrt does not know of.
bool set_vrt_crs(const std::string& vrt_path, const std::string& wkt, std::string* error);

// Sets the scale of the .vrt's band to 10^-decimals (offset 0), so that
// GDAL reads kelvane's grid, in contour value units, as elevations.
bool set_vrt_scale(const std::string& vrt_path, int decimals, std::string* error);

struct RasterWritten {
  int32_t width = 0;
  int32_t height = 0;
  std::string crs_name;
  FillCounts filled;  // with -fill: the nodes filled, and those left without value
};

// Writes the output raster from kelvane's grid, read through its .vrt: the
// values divided by 10^decimals (the no-data value -9999 kept), on the
// raster grid given (the kelvane nodes' intended positions) in WGS 84; with
// request.fill the holes inside the data filled by GDAL's fill-nodata; then
// warped onto like's nodes when like is given and not on the same nodes, or
// into request.target_srs; written by plan.driver with the creation options
// in a private directory beside plan.raster_path, whose files then replace
// the earlier raster's as one unit (a link at a name replaced, not written
// through; the earlier raster's side files that the new one lacks removed).
// A SIGINT, SIGTERM or SIGHUP meanwhile stops the work, leaves the earlier
// raster and removes what was written aside, then ends kelprep by that
// signal.
// With progress, the warp and the writing show GDAL-style progress on
// standard error.
bool write_output_raster(const std::string& vrt_path, const RasterGrid& grid, int decimals,
                         const OutputPlan& plan, const RasterRequest& request,
                         const LikeRaster* like, bool progress, RasterWritten* written,
                         std::string* error);

// The second half of write_output_raster, for a grid computed in kelprep:
// z, grid.nlat x grid.nlon values in contour value units, on the raster grid
// given in the CRS grid_wkt ("" for WGS 84).
bool write_grid_raster(std::vector<float> z, const RasterGrid& grid, const std::string& grid_wkt,
                       int decimals, const OutputPlan& plan, const RasterRequest& request,
                       const LikeRaster* like, bool progress, RasterWritten* written,
                       std::string* error);

}  // namespace kelvane
