/*
 * Opens a vector source through OGR, picks one layer and turns the line strings of its features
 * into contour lines. read_contour_layer takes the steps in order (source, layer, elevation field
 * unless Z is used, transformation) and then makes one pass over the features, giving up at the
 * first step or feature that fails, with the message in *error. The choose_ helpers fill a
 * FeatureRules, which append_feature_lines applies to each feature. Elevations stay as read in
 * ContourRead::sources, which runs parallel to lines; line_elevations and assign_attributes later
 * turn them into grid units and int32 contour values.
 */
#include "contour_reader.h"

#include <cpl_error.h>
#include <ogrsf_frmts.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "feature_lines.h"
#include "gdal_handles.h"
#include "progress.h"

namespace kelvane {

namespace {

// GDAL keeps its last message until it is reset, so this tells the truth only when CPLErrorReset
// came just before the call that failed.
std::string last_gdal_message() {
  const std::string m = CPLGetLastErrorMsg();
  return m.empty() ? "not a vector data source that OGR reads" : m;
}

bool open_source(const std::string& source, Dataset* ds, std::string* error) {
  // A FIFO or a device is not opened: the open would wait for a writer.
  struct stat st {};
  // stat follows links. Where it fails the name still goes to OGR, since a data source name need
  // not be a file path; directories pass too, because some OGR formats are directories of files.
  if (stat(source.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    *error = "could not open '" + source + "': not a regular file";
    return false;
  }
  CPLErrorReset();
  ds->reset(GDALDataset::Open(source.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
  if (*ds) return true;
  std::error_code ec;
  if (!std::filesystem::exists(source, ec))
    *error = "could not open '" + source + "': no such file";
  else
    *error = "could not open '" + source + "': " + last_gdal_message();
  return false;
}

std::string layer_names(GDALDataset& ds) {
  std::string names;
  for (OGRLayer* layer : ds.GetLayers())
    names += (names.empty() ? "" : ", ") + std::string(layer->GetName());
  return names;
}

// The layer returned belongs to ds and must not be used after ds is closed. On nullptr *error is
// set.
OGRLayer* choose_layer(GDALDataset& ds, const ReadRequest& r, std::string* error) {
  if (r.layer_name.empty()) {
    if (ds.GetLayerCount() == 0) {
      *error = "'" + r.source + "' holds no vector layer";
      return nullptr;
    }
    return ds.GetLayer(0);
  }
  OGRLayer* layer = ds.GetLayerByName(r.layer_name.c_str());
  if (!layer)
    *error = "no layer '" + r.layer_name + "' in '" + r.source +
             "' (its layers: " + layer_names(ds) + ")";
  return layer;
}

std::string field_names(OGRFeatureDefn& defn) {
  std::string names;
  for (int i = 0; i < defn.GetFieldCount(); ++i)
    names += (i ? ", " : "") + std::string(defn.GetFieldDefn(i)->GetNameRef());
  return names.empty() ? "none" : names;
}

// Finds the elevation field and checks that it can hold numbers.
bool choose_field(OGRLayer& layer, const ReadRequest& r, FeatureRules* rules, std::string* error) {
  OGRFeatureDefn& defn = *layer.GetLayerDefn();
  rules->attribute = r.attribute;
  rules->field_index = defn.GetFieldIndex(r.attribute.c_str());
  if (rules->field_index < 0) {
    *error = "no attribute '" + r.attribute + "' in layer '" + layer.GetName() +
             "' (its attributes: " + field_names(defn) + ")";
    return false;
  }
  const OGRFieldType type = defn.GetFieldDefn(rules->field_index)->GetType();
  // A text field passes whatever it holds: append_feature_lines parses each value, so one that is
  // not a number fails there, with its feature named.
  if (type == OFTString) {
    rules->field_is_text = true;
  } else if (type != OFTInteger && type != OFTInteger64 && type != OFTReal) {
    *error = "attribute '" + r.attribute + "' of layer '" + layer.GetName() + "' holds " +
             OGRFieldDefn::GetFieldTypeName(type) + " values, not elevations";
    return false;
  }
  return true;
}

// GeoPackage layers without a coordinate system carry the placeholders
// "Undefined geographic SRS" or "Undefined Cartesian SRS", which say nothing
// about where the coordinates lie.
bool is_placeholder(const OGRSpatialReference& srs) {
  const char* name = srs.GetName();
  // EQUALN ignores case and compares the 10 characters of the prefix, its space included. A CRS
  // with an authority is kept whatever its name.
  return name && !srs.GetAuthorityName(nullptr) && EQUALN(name, "Undefined ", 10);
}

// The transformation from the layer's coordinates to WGS 84 longitude and
// latitude, or none when they are WGS 84 longitude/latitude already, and its
// inverse, which tells the points that PROJ has wrapped round the globe.
bool choose_transformation(OGRLayer& layer, const ReadRequest& r, Transformation* transformation,
                           Transformation* inverse, FeatureRules* rules, ContourRead* out,
                           std::string* error) {
  OGRSpatialReference source;
  // A CRS given in the request wins over the layer's own, which is then not even looked at.
  if (!r.source_srs.empty()) {
    if (source.SetFromUserInput(r.source_srs.c_str()) != OGRERR_NONE) {
      *error = "could not read the coordinate system '" + r.source_srs + "'";
      return false;
    }
  } else if (const OGRSpatialReference* own = layer.GetSpatialRef(); own && !is_placeholder(*own)) {
    source = *own;
  } else {
    *error = "layer '" + std::string(layer.GetName()) +
             "' has no coordinate system; give it with -s_srs, or -lonlat when its "
             "coordinates are WGS 84 longitude/latitude";
    return false;
  }
  OGRSpatialReference wgs84;
  if (r.lonlat_wkt.empty()) {
    wgs84.importFromEPSG(4326);
  } else {
    wgs84.importFromWkt(r.lonlat_wkt.c_str());
    out->lonlat_name = wgs84.GetName() ? wgs84.GetName() : "unnamed";
    rules->lonlat_name = out->lonlat_name;
  }
  // EPSG:4326 puts latitude first; the traditional order makes x the longitude and y the latitude.
  // It has to be set before IsSame and before the transformation is created, as both take the axis
  // mapping into account.
  source.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  out->crs_name = source.GetName() ? source.GetName() : "unnamed";
  if (!r.grid_wkt.empty()) {
    // Into the grid's projected CRS: a plane, which has no globe to wrap round.
    OGRSpatialReference grid;
    grid.importFromWkt(r.grid_wkt.c_str());
    grid.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    out->grid_crs_name = grid.GetName() ? grid.GetName() : "unnamed";
    // Set before the early return below: points already in the grid's CRS need no transformation
    // but must still be stored in ContourRead::planar. No inverse is made on this path, so the
    // points are only checked to be transformed and finite.
    rules->planar = true;
    if (source.IsSame(&grid)) return true;
    CPLErrorReset();
    transformation->reset(OGRCreateCoordinateTransformation(&source, &grid));
    if (!*transformation) {
      *error = "no transformation from '" + out->crs_name + "' to '" + out->grid_crs_name +
               "': " + CPLGetLastErrorMsg();
      return false;
    }
    out->transformed = true;
    rules->transformation = transformation->get();
    return true;
  }
  // With rules->transformation left null, the points are taken as read and only checked to be
  // finite and within range.
  if (source.IsSame(&wgs84)) return true;
  CPLErrorReset();
  transformation->reset(OGRCreateCoordinateTransformation(&source, &wgs84));
  if (!*transformation) {
    *error = "no transformation from '" + out->crs_name + "' to " +
             (r.lonlat_wkt.empty() ? std::string("WGS 84") : "'" + out->lonlat_name + "'") + ": " +
             CPLGetLastErrorMsg();
    return false;
  }
  out->transformed = true;
  // Without an inverse the points are only checked for their range. The
  // tolerances are GDAL's own for its inverse check (CHECK_WITH_INVERT_PROJ):
  // a point that PROJ wrapped comes back a whole turn of the globe away.
  inverse->reset(OGRCreateCoordinateTransformation(&wgs84, &source));
  // Failing to make the inverse is no error, so its message is cleared lest a later failure report
  // it.
  CPLErrorReset();
  rules->transformation = transformation->get();
  rules->inverse = inverse->get();
  // In the units of the source CRS: degrees when it is geographic. A point read at longitude 190
  // that comes back at -170 is 360 off, far more than 0.1, and is refused.
  rules->tolerance = source.IsGeographic() ? 0.1 : 10000.0;
  return true;
}

}  // namespace

bool read_contour_layer(const ReadRequest& request, ContourRead* out, std::string* error) {
  *out = ContourRead{};
  Dataset ds;
  if (!open_source(request.source, &ds, error)) return false;
  OGRLayer* layer = choose_layer(*ds, request, error);
  if (!layer) return false;
  out->layer_name = layer->GetName();

  FeatureRules rules;
  rules.use_z = request.use_z;
  rules.seam = request.seam;
  out->seam = request.seam;
  if (!request.use_z && !choose_field(*layer, request, &rules, error)) return false;
  // rules keeps raw pointers to what these two own, so they have to live until the last feature is
  // read.
  Transformation transformation, inverse;
  if (!choose_transformation(*layer, request, &transformation, &inverse, &rules, out, error))
    return false;

  // The count is only asked for where the driver knows it without a scan.
  const GIntBig count = request.progress ? layer->GetFeatureCount(FALSE) : -1;
  TermProgress progress("Reading '" + out->layer_name + "': ", count >= large_layer_features);
  layer->ResetReading();
  for (const OGRFeatureUniquePtr& feature : *layer) {
    // out->features is raised only after this call, so here it is the feature's own index from 0.
    if (!append_feature_lines(*feature, out->features, rules, out, error)) return false;
    ++out->features;
    // The test for count > 0 rules out both the -1 of an unknown count and a division by zero.
    if (count > 0 && out->features % 1000 == 0) progress.update(double(out->features) / count);
  }
  progress.finish();
  return true;
}

// Element k belongs to lines[k], so a feature with several lines repeats its elevation. Nothing is
// rounded here.
std::vector<double> line_elevations(const ContourRead& read, double z_factor) {
  std::vector<double> z;
  z.reserve(read.sources.size());
  for (const LineSource& s : read.sources) z.push_back(s.value * z_factor);
  return z;
}

// For example, a source value of 12.5 with z_factor 0.5 and 2 decimals gives 6.25 times 100, the
// attribute 625. On failure the lines before the failing one already have their new attributes.
bool assign_attributes(ContourRead* read, double z_factor, const ElevationScale& scale,
                       std::string* error) {
  const double factor = decimal_factor(scale.decimals);
  for (size_t i = 0; i < read->lines.size(); ++i) {
    const LineSource& s = read->sources[i];
    std::string why;
    if (!elevation_to_attribute(s.value * z_factor, factor, &read->lines[i].attribute, &why)) {
      char value[40];
      std::snprintf(value, sizeof value, "%.10g", s.value);
      *error = feature_label(s.fid, s.index) + ": elevation " + value;
      if (z_factor != 1.0) {
        std::snprintf(value, sizeof value, "%.10g", z_factor);
        *error += std::string(" times ") + value;
      }
      *error += " " + why;
      return false;
    }
  }
  return true;
}

}  // namespace kelvane
