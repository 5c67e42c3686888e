// Rasters for the kelprep tests, written and read back through GDAL.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kelvane {

// A raster as GDAL reads it: size, geotransform, coordinate system and the
// first band's values (raw, as stored) with its no-data value and scale.
struct RasterRead {
  int32_t width = 0;
  int32_t height = 0;
  std::array<double, 6> geotransform{};
  std::string wkt;
  int epsg = 0;  // the coordinate system's EPSG code, 0 without one
  std::vector<float> values;
  bool has_no_data = false;
  double no_data = 0.0;
  double scale = 1.0;
  double offset = 0.0;
  std::string driver;

  float at(int32_t col, int32_t row) const { return values[size_t(row) * width + col]; }
};

// Opens the raster at path; throws std::runtime_error when GDAL cannot.
RasterRead read_raster(const std::string& path);

// Writes a one-band float32 GeoTIFF of the given grid in EPSG:epsg, every
// value v (no-data -9999).
void write_raster(const std::string& path, int epsg, const std::array<double, 6>& geotransform,
                  int32_t width, int32_t height, float v);

}  // namespace kelvane
