#include "feature_lines.h"

#include <ogr_geometry.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "kelvane/contour_lines.h"
#include "kelvane/elevations.h"

namespace kelvane {

namespace {

// The layer's coordinate system for longitudes from 0 to 360, which PROJ
// takes to -180 to 180 at the user's request.
constexpr const char* lon_wrap_srs = "+proj=longlat +datum=WGS84 +lon_wrap=180";

std::string number(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.10g", v);
  return buf;
}

// The line strings of a geometry, or none when it is of another type.
std::vector<const OGRLineString*> line_strings(const OGRGeometry* geometry) {
  std::vector<const OGRLineString*> parts;
  if (!geometry) return parts;
  const OGRwkbGeometryType type = wkbFlatten(geometry->getGeometryType());
  if (type == wkbLineString) {
    parts.push_back(geometry->toLineString());
  } else if (type == wkbMultiLineString) {
    for (const OGRLineString* part : *geometry->toMultiLineString()) parts.push_back(part);
  }
  return parts;
}

// The elevation of a feature from its attribute.
bool attribute_elevation(const OGRFeature& feature, const std::string& label,
                         const FeatureRules& rules, double* value, std::string* error) {
  if (!feature.IsFieldSetAndNotNull(rules.field_index)) {
    *error = label + " has no elevation: its attribute '" + rules.attribute + "' is empty";
    return false;
  }
  if (!rules.field_is_text) {
    *value = feature.GetFieldAsDouble(rules.field_index);
    return true;
  }
  const std::string text = feature.GetFieldAsString(rules.field_index);
  if (!parse_number(text, value)) {
    *error =
        label + ": elevation '" + text + "' of attribute '" + rules.attribute + "' is not a number";
    return false;
  }
  return true;
}

// The elevation of a feature from the Z of its points, which must all agree.
bool z_elevation(const OGRGeometry& geometry, const std::vector<const OGRLineString*>& parts,
                 const std::string& label, double* value, std::string* error) {
  if (!geometry.Is3D()) {
    *error = label + " has no Z values to take the elevation from (-3d)";
    return false;
  }
  bool found = false;
  for (const OGRLineString* part : parts) {
    for (int i = 0; i < part->getNumPoints(); ++i) {
      const double z = part->getZ(i);
      if (!found) {
        *value = z;
        found = true;
      } else if (z != *value) {
        *error = label + ": its points lie at different Z values (" + number(*value) + " and " +
                 number(z) + "), not on one contour";
        return false;
      }
    }
  }
  return true;
}

// Where the inverse transformation takes a point back to.
struct PointBack {
  double x = 0.0;
  double y = 0.0;
  bool ok = false;  // it does, to a finite point
};

// Checks a point read as (x, y), at (lon, lat) in WGS 84: it must be
// finite and lie within latitude -90 to 90 and longitude -180 to 180, and a
// transformed point must transform back to where it was read, or it reached
// WGS 84 only by wrapping round the globe. Returns false with what is wrong
// in *why, to follow the point's name.
bool check_point(const FeatureRules& rules, double x, double y, double lon, double lat,
                 const PointBack& back, std::string* why) {
  const bool finite = std::isfinite(lon) && std::isfinite(lat);
  const bool lat_valid = lat >= -90.0 && lat <= 90.0;
  const bool on_globe = finite && lat_valid && lon >= -180.0 && lon <= 180.0;
  const char* check_srs = "; is the layer's coordinate system right (-s_srs)?";
  const auto in_wgs84 = [&] {
    return " becomes longitude " + number(lon) + ", latitude " + number(lat) + " in " +
           rules.lonlat_name;
  };
  if (!rules.transformation) {
    if (on_globe) return true;
    if (!finite) {
      *why = " is not finite";
    } else if (lat_valid && std::fabs(lon) <= 360.0) {
      *why = std::string(" lies beyond longitude ") + (lon > 0.0 ? "180" : "-180") +
             ", and kelprep does not wrap longitudes";
      if (lon > 0.0)
        *why += "; for longitudes from 0 to 360, give -s_srs '" + std::string(lon_wrap_srs) + "'";
    } else {
      *why = std::string(" is not a longitude/latitude") + check_srs;
    }
    return false;
  }
  if (!finite) {
    *why = in_wgs84() + ", which is not finite";
    return false;
  }
  if (!on_globe) {
    *why = in_wgs84() + ", beyond " + (lat_valid ? "longitude -180 to 180" : "latitude -90 to 90") +
           ", and kelprep does not wrap coordinates" + check_srs;
    return false;
  }
  if (!rules.inverse) return true;
  const auto near = [&](double bx, double by) {
    return std::fabs(bx - x) <= rules.tolerance && std::fabs(by - y) <= rules.tolerance;
  };
  if (back.ok && near(back.x, back.y)) return true;
  // A point on the antimeridian may come back from either side of it.
  if (std::fabs(lon) == 180.0) {
    double ox = -lon, oy = lat;
    int ok = FALSE;
    rules.inverse->Transform(1, &ox, &oy, nullptr, &ok);
    if (ok && near(ox, oy)) return true;
  }
  *why = " lies beyond the edge of its coordinate system: it" + in_wgs84() +
         ", which transforms back to " +
         (back.ok ? "(" + number(back.x) + " " + number(back.y) + ")" : std::string("no point")) +
         ", and kelprep does not wrap coordinates round the globe" + check_srs;
  return false;
}

}  // namespace

std::string feature_label(int64_t fid, int64_t index) {
  if (fid == OGRNullFID) return "feature number " + std::to_string(index + 1);
  return "feature FID " + std::to_string(fid);
}

bool append_feature_lines(const OGRFeature& feature, int64_t index, const FeatureRules& rules,
                          ContourRead* out, std::string* error) {
  const OGRGeometry* geometry = feature.GetGeometryRef();
  const std::vector<const OGRLineString*> parts = line_strings(geometry);
  if (parts.empty()) {
    ++out->skipped_features;
    return true;
  }
  const std::string label = feature_label(feature.GetFID(), index);

  double elevation = 0.0;
  if (rules.use_z ? !z_elevation(*geometry, parts, label, &elevation, error)
                  : !attribute_elevation(feature, label, rules, &elevation, error))
    return false;

  for (const OGRLineString* part : parts) {
    const int n = part->getNumPoints();
    if (n < 2) {
      ++out->skipped_parts;
      continue;
    }
    std::vector<double> x(n), y(n);
    for (int i = 0; i < n; ++i) {
      x[i] = part->getX(i);
      y[i] = part->getY(i);
    }
    // Every point counts as transformed only when the transformation says so.
    std::vector<int> transformed(n, rules.transformation ? FALSE : TRUE);
    if (rules.transformation)
      rules.transformation->Transform(size_t(n), x.data(), y.data(), nullptr, transformed.data());
    // And back, to tell the points that the transformation wrapped.
    std::vector<double> bx, by;
    std::vector<int> back_ok;
    if (rules.inverse) {
      bx = x;
      by = y;
      back_ok.assign(n, FALSE);
      rules.inverse->Transform(size_t(n), bx.data(), by.data(), nullptr, back_ok.data());
    }
    if (rules.planar) {
      std::vector<LonLat> points(n);
      for (int i = 0; i < n; ++i) {
        if (!transformed[i] || !std::isfinite(x[i]) || !std::isfinite(y[i])) {
          *error = label + ": point " + std::to_string(i) + " (" + number(part->getX(i)) + " " +
                   number(part->getY(i)) + ") cannot be transformed to '" + out->grid_crs_name +
                   "'";
          return false;
        }
        points[i] = {x[i], y[i]};
      }
      out->planar.push_back(std::move(points));
      out->lines.emplace_back();
      out->sources.push_back({elevation, feature.GetFID(), index});
      continue;
    }
    std::vector<LonLat> points(n);
    std::string why;
    for (int i = 0; i < n; ++i) {
      if (!transformed[i])
        why = " cannot be transformed to " + rules.lonlat_name + " longitude/latitude";
      PointBack back;
      if (rules.inverse)
        back = {bx[i], by[i], back_ok[i] && std::isfinite(bx[i]) && std::isfinite(by[i])};
      if (!why.empty() ||
          !check_point(rules, part->getX(i), part->getY(i), x[i], y[i], back, &why)) {
        *error = label + ": point " + std::to_string(i) + " (" + number(part->getX(i)) + " " +
                 number(part->getY(i)) + ")" + why;
        return false;
      }
      points[i] = {x[i], y[i]};
    }
    std::vector<std::vector<ContourPoint>> pieces = split_at_antimeridian(points, rules.seam);
    if (pieces.size() > 1) ++out->antimeridian_lines;
    for (std::vector<ContourPoint>& piece : pieces) {
      ContourLine line;
      line.points = std::move(piece);
      out->lines.push_back(std::move(line));
      out->sources.push_back({elevation, feature.GetFID(), index});
    }
  }
  return true;
}

}  // namespace kelvane
