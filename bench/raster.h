// A north-up raster of elevations at grid nodes, as the benchmark's cases
// draw their contours from it and score the grids against it.
//
// Node (r, c) lies at latitude top - r * dlat and longitude left + c * dlon
// (r = 0 is the northern row); z holds rows × cols float32 values row by row,
// nodata marks a node without value. On disk a raster is two files:
// <base>.raw with the values (little-endian float32, row-major) and
// <base>.geo, one text line "rows cols top left dlat dlon nodata".
#pragma once

#include <string>
#include <vector>

namespace kelvane {

struct Raster {
  int rows = 0;
  int cols = 0;
  double top = 0.0;
  double left = 0.0;
  double dlat = 0.0;
  double dlon = 0.0;
  float nodata = -9999.0f;
  std::vector<float> z;

  float at(int r, int c) const { return z[size_t(r) * size_t(cols) + size_t(c)]; }
  bool valid(int r, int c) const { return at(r, c) != nodata && at(r, c) == at(r, c); }
};

// Reads <base>.geo and <base>.raw; false with a reason in *error.
bool read_raster(const std::string& base, Raster& raster, std::string* error);
bool write_raster(const std::string& base, const Raster& raster, std::string* error);

// The truth at (lat, lon): bilinear between the four surrounding nodes, or
// nodata when the point lies outside the raster or one of them has no value.
// At a node itself it is that node's value.
float sample_bilinear(const Raster& raster, double lat, double lon);

}  // namespace kelvane
