#include "feature_lines.h"

#include <ogr_geometry.h>

#include <cstdio>
#include <vector>

#include "elevation.h"

namespace kelvane {

namespace {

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
    auto point = [&](int i) {
      return "point " + std::to_string(i) + " (" + number(part->getX(i)) + " " +
             number(part->getY(i)) + ")";
    };
    ContourLine line;
    line.points.reserve(n);
    for (int i = 0; i < n; ++i) {
      if (!transformed[i]) {
        *error = label + ": " + point(i) + " cannot be transformed to WGS 84 longitude/latitude";
        return false;
      }
      if (!(y[i] >= -90.0 && y[i] <= 90.0 && x[i] >= -360.0 && x[i] <= 360.0)) {
        *error = label + ": " + point(i) +
                 " is not a longitude/latitude; is the layer's coordinate system right (-s_srs)?";
        return false;
      }
      line.points.push_back({float(y[i]), float(x[i])});
    }
    out->lines.push_back(std::move(line));
    out->sources.push_back({elevation, feature.GetFID(), index});
  }
  return true;
}

}  // namespace kelvane
