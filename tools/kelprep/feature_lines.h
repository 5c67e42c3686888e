// The lines of one OGR feature: its line strings, transformed to WGS 84
// latitude/longitude, with the feature's elevation as their attribute.
#pragma once

#include <ogr_feature.h>
#include <ogr_spatialref.h>

#include <string>

#include "contour_reader.h"

namespace kelvane {

// How the features of a layer become lines.
struct FeatureRules {
  int field_index = -1;        // the elevation field, or -1 with use_z
  bool field_is_text = false;  // the field holds text that must read as a number
  std::string attribute;       // the field's name, for messages
  bool use_z = false;          // the elevation is the lines' Z
  OGRCoordinateTransformation* transformation = nullptr;  // null: already lon/lat
  // With a transformation: its inverse, which must take every point back to
  // where it was read, within tolerance (in the layer's units), or the
  // transformation has wrapped it round the globe. Null: not checked.
  OGRCoordinateTransformation* inverse = nullptr;
  double tolerance = 0.0;
  // Points go into a projected grid CRS, kept in double in ContourRead::planar,
  // neither split at the antimeridian nor checked as longitude/latitude.
  bool planar = false;
  // Where lines are cut: the antimeridian, or the seam of the grid's
  // longitudes (ReadRequest::seam).
  double seam = 180.0;
  // The longitude/latitude CRS the points are transformed into, for messages.
  std::string lonlat_name = "WGS 84";
};

// "feature FID 7", or "feature number 8" from the feature's place in the
// layer (index, from 0) when it has no FID.
std::string feature_label(int64_t fid, int64_t index);

// Appends the lines of the feature (its index-th in the layer) to out->lines,
// each with its source in out->sources, or counts the feature in
// out->skipped_features when it has no line geometry, and line strings of
// fewer than two points in out->skipped_parts. A line string that crosses
// the antimeridian becomes its pieces on either side (split_at_antimeridian),
// counted in out->antimeridian_lines. Returns false with a message naming
// the feature when its elevation is missing, not a number or not one value
// along the line (use_z), or when a point cannot be transformed, is not
// finite, lies beyond latitude -90 to 90 or longitude -180 to 180 in WGS 84,
// or reaches it only by wrapping round the globe: kelprep never wraps.
bool append_feature_lines(const OGRFeature& feature, int64_t index, const FeatureRules& rules,
                          ContourRead* out, std::string* error);

}  // namespace kelvane
