// Small vector data sources for the kelprep tests, written through OGR.
#pragma once

#include <ogr_core.h>

#include <string>
#include <vector>

namespace kelvane {

struct FixtureFeature {
  std::string wkt;        // geometry; "" for a feature without geometry
  std::string elevation;  // value of the elevation field; "" leaves it null
};

struct FixtureLayer {
  std::string name = "contours";
  int epsg = 4326;  // the layer's CRS; 0 for none
  std::string field = "elev";
  OGRFieldType field_type = OFTReal;
  std::vector<FixtureFeature> features;
};

// Creates the data source at path with the named OGR driver ("GeoJSON",
// "GPKG", ...) holding the layers; throws std::runtime_error on failure.
void write_fixture(const std::string& path, const std::string& driver,
                   const std::vector<FixtureLayer>& layers);

// WKT of a line string through the given (x, y) pairs.
std::string line_wkt(const std::vector<std::pair<double, double>>& points);

// The contours of a round hill in longitude/latitude: rings closed lines of
// 72 points around (lon, lat), ring k (from 0, the outermost) of radius
// radius * (rings - k) / rings degrees at elevation base + k * step, written
// with up to 6 decimals.
std::vector<FixtureFeature> hill_contours(double lon, double lat, double radius, int rings,
                                          double base, double step);

}  // namespace kelvane
