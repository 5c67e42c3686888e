// Reading contour lines from one layer of any vector data source that OGR
// opens, into data set lines in WGS 84 latitude/longitude with int32 values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "input/dataset_writer.h"

namespace kelvane {

struct ReadRequest {
  std::string source;      // data source name, as OGR opens it
  std::string layer_name;  // empty: the first layer
  std::string attribute;   // the field that holds the elevation, unless use_z
  bool use_z = false;      // take the elevation from the lines' Z instead
  std::string source_srs;  // the layer's CRS, in place of its own, when not empty
  double z_factor = 1.0;   // elevations are multiplied by this before rounding
};

struct ContourRead {
  std::vector<ContourLine> lines;  // one per line string, in feature order
  std::string layer_name;
  std::string crs_name;          // name of the CRS the coordinates were read in
  bool transformed = false;      // coordinates were transformed to WGS 84
  int64_t features = 0;          // features read
  int64_t skipped_features = 0;  // features without a line geometry
  int64_t skipped_parts = 0;     // line strings of fewer than two points
};

// Reads the layer that the request names. Every line string of a feature (a
// LineString, or each part of a MultiLineString) becomes one line carrying the
// feature's elevation converted by elevation_to_attribute; features of other
// geometry types are passed over and counted. Points are transformed to WGS 84
// longitude/latitude (traditional GIS axis order) unless the CRS is WGS 84
// already. Returns false with a message in *error, naming the feature by its
// FID where one is at fault, when the source or layer cannot be opened, the
// attribute is missing or not numeric, the layer has no CRS and none is given,
// a point cannot be transformed or is not a longitude/latitude, or an
// elevation is missing or cannot become an attribute.
bool read_contour_layer(const ReadRequest& request, ContourRead* out, std::string* error);

}  // namespace kelvane
