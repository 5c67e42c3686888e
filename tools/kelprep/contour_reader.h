// Reading contour lines from one layer of any vector data source that OGR
// opens, into data set lines in WGS 84 latitude/longitude, and their
// elevations into int32 contour values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kelvane/contour_lines.h"
#include "kelvane/elevations.h"

namespace kelvane {

struct ReadRequest {
  std::string source;      // data source name, as OGR opens it
  std::string layer_name;  // empty: the first layer
  std::string attribute;   // the field that holds the elevation, unless use_z
  bool use_z = false;      // take the elevation from the lines' Z instead
  std::string source_srs;  // the layer's CRS, in place of its own, when not empty
  double z_factor = 1.0;   // elevations are multiplied by this (a change of units)
  bool progress = false;   // show progress on standard error for a large layer
  // The projected CRS of a grid made in it (WKT), or "" for WGS 84: the
  // points are transformed into it and kept in double as ContourRead::planar.
  std::string grid_wkt;
  // The seam of the grid's longitudes (longitude_seam): 180, or for a grid
  // beyond -180 to 180 the longitude where its frame of longitudes wraps. The
  // lines are cut there and their longitudes kept within seam - 360 to seam.
  double seam = 180.0;
  // The longitude/latitude CRS of a grid made in degrees (WKT), when it is
  // not WGS 84 ("", the default): the points are transformed into it.
  std::string lonlat_wkt;
};

// The feature that a line came from, and its elevation as read.
struct LineSource {
  double value = 0.0;  // the feature's elevation, before z_factor
  int64_t fid = -1;    // the feature's FID, or OGRNullFID
  int64_t index = 0;   // the feature's place in the layer, from 0
};

struct ContourRead {
  std::vector<ContourLine> lines;   // one per line string, in feature order
  std::vector<LineSource> sources;  // one per line: where it came from
  std::string layer_name;
  std::string crs_name;            // name of the CRS the coordinates were read in
  bool transformed = false;        // coordinates were transformed to WGS 84
  int64_t features = 0;            // features read
  int64_t skipped_features = 0;    // features without a line geometry
  int64_t skipped_parts = 0;       // line strings of fewer than two points
  int64_t antimeridian_lines = 0;  // line strings split at the antimeridian (the seam)
  double seam = 180.0;             // ReadRequest::seam
  // With ReadRequest::grid_wkt: line k's points as (x, y) = (lon, lat) in the
  // grid's CRS; the lines' own points are then left empty.
  std::vector<std::vector<LonLat>> planar;
  std::string grid_crs_name;  // with grid_wkt: the name of the grid's CRS
  // The name of the longitude/latitude CRS the lines were read into:
  // "WGS 84", or the name of ReadRequest::lonlat_wkt.
  std::string lonlat_name = "WGS 84";
};

// Reads the layer that the request names. Every line string of a feature (a
// LineString, or each part of a MultiLineString) becomes one line, with the
// feature's elevation in its source (the attribute is set later, by
// assign_attributes); features of other
// geometry types are passed over and counted. Points are transformed to WGS 84
// longitude/latitude (traditional GIS axis order) unless the CRS is WGS 84
// already. Returns false with a message in *error, naming the feature by its
// FID where one is at fault, when the source or layer cannot be opened, the
// attribute is missing or not numeric, the layer has no CRS and none is given,
// a point cannot be transformed or is not a longitude/latitude, or an
// elevation is missing or not a number. With request.progress and a layer of
// at least large_layer_features features, the reading shows GDAL-style
// progress on standard error.
bool read_contour_layer(const ReadRequest& request, ContourRead* out, std::string* error);

// Layers of this many features or more are large enough to show progress.
constexpr int64_t large_layer_features = 10000;

// Each line's elevation in the grid's units: its source value times z_factor.
std::vector<double> line_elevations(const ContourRead& read, double z_factor);

// Sets every line's attribute to its elevation times z_factor times
// 10^scale.decimals, rounded. Returns false with a message naming the feature
// (and the factor, when it is not 1) when one cannot become an attribute.
bool assign_attributes(ContourRead* read, double z_factor, const ElevationScale& scale,
                       std::string* error);

}  // namespace kelvane
