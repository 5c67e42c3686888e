/*
 * Builds the vector sources that kelprep's tests read. Features carry their geometry as WKT and
 * their elevation as text; line_wkt and hill_contours make them from numbers, and write_fixture
 * has GDAL parse them into a new dataset, layer by layer. A driver, dataset, layer, field,
 * geometry or feature that fails throws std::runtime_error.
 */
#include "ogr_fixtures.h"

#include <gdal_priv.h>
#include <ogr_geometry.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace kelvane {

void write_fixture(const std::string& path, const std::string& driver_name,
                   const std::vector<FixtureLayer>& layers) {
  GDALAllRegister();
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(driver_name.c_str());
  if (!driver) throw std::runtime_error("no OGR driver " + driver_name);
  // Zero size and no bands ask for a vector dataset. The pointer closes it on return, which
  // completes the file.
  GDALDatasetUniquePtr ds(driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
  if (!ds) throw std::runtime_error("could not create " + path);
  for (const FixtureLayer& l : layers) {
    OGRSpatialReference srs;
    if (l.epsg) {
      srs.importFromEPSG(l.epsg);
      // Keeps x as longitude, where EPSG:4326 itself puts latitude first.
      srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    }
    OGRLayer* layer = ds->CreateLayer(l.name.c_str(), l.epsg ? &srs : nullptr, wkbUnknown);
    if (!layer) throw std::runtime_error("could not create layer " + l.name);
    OGRFieldDefn field(l.field.c_str(), l.field_type);
    if (layer->CreateField(&field) != OGRERR_NONE)
      throw std::runtime_error("could not create field " + l.field);
    ds->StartTransaction();
    for (const FixtureFeature& f : l.features) {
      OGRFeature feature(layer->GetLayerDefn());
      if (!f.elevation.empty()) feature.SetField(0, f.elevation.c_str());
      if (!f.wkt.empty()) {
        OGRGeometry* g = nullptr;
        if (OGRGeometryFactory::createFromWkt(f.wkt.c_str(), nullptr, &g) != OGRERR_NONE)
          throw std::runtime_error("bad WKT " + f.wkt.substr(0, 60));
        // The feature takes ownership of g, so it is not freed here.
        feature.SetGeometryDirectly(g);
      }
      if (layer->CreateFeature(&feature) != OGRERR_NONE)
        throw std::runtime_error("could not write a feature to " + path);
    }
    ds->CommitTransaction();
  }
}

std::string line_wkt(const std::vector<std::pair<double, double>>& points) {
  std::string wkt = "LINESTRING (";
  char buf[64];
  for (size_t i = 0; i < points.size(); ++i) {
    // 17 significant digits bring a double back unchanged.
    std::snprintf(buf, sizeof buf, "%s%.17g %.17g", i ? "," : "", points[i].first,
                  points[i].second);
    wkt += buf;
  }
  return wkt + ")";
}

std::vector<FixtureFeature> hill_contours(double lon, double lat, double radius, int rings,
                                          double base, double step) {
  std::vector<FixtureFeature> features;
  for (int k = 0; k < rings; ++k) {
    // Radii shrink as elevations rise: radius 0.2 with 4 rings gives 0.2, 0.15, 0.1, 0.05.
    const double r = radius * (rings - k) / rings;
    std::vector<std::pair<double, double>> ring;
    for (int i = 0; i <= 72; ++i) {
      // The modulo makes the last point identical to the first, so the ring closes exactly.
      const double a = 2.0 * M_PI * (i % 72) / 72.0;
      ring.push_back({lon + r * std::cos(a), lat + r * std::sin(a)});
    }
    char z[40];
    std::snprintf(z, sizeof z, "%.6f", base + k * step);
    features.push_back({line_wkt(ring), z});
  }
  return features;
}

}  // namespace kelvane
