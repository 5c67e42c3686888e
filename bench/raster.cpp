/*
 * Reads and writes a raster as a text header and a block of raw floats, and interpolates values
 * between its nodes. The header comes first when reading, since its rows and columns fix how many
 * floats are expected.
 */
#include "raster.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace kelvane {

bool read_raster(const std::string& base, Raster& raster, std::string* error) {
  std::ifstream geo(base + ".geo");
  if (!(geo >> raster.rows >> raster.cols >> raster.top >> raster.left >> raster.dlat >>
        raster.dlon >> raster.nodata)) {
    *error = "cannot read " + base + ".geo";
    return false;
  }
  // The size set here is also the count fread must deliver; a shorter file is an error, while
  // extra bytes at its end go unnoticed. On failure the raster may already be partly overwritten.
  raster.z.assign(size_t(raster.rows) * size_t(raster.cols), raster.nodata);
  std::FILE* f = std::fopen((base + ".raw").c_str(), "rb");
  const size_t got = f ? std::fread(raster.z.data(), sizeof(float), raster.z.size(), f) : 0;
  if (f) std::fclose(f);
  if (got != raster.z.size()) {
    *error = "cannot read " + base + ".raw";
    return false;
  }
  return true;
}

bool write_raster(const std::string& base, const Raster& raster, std::string* error) {
  std::ofstream geo(base + ".geo");
  // 17 significant digits bring a double back unchanged when read.
  geo.precision(17);
  geo << raster.rows << ' ' << raster.cols << ' ' << raster.top << ' ' << raster.left << ' '
      << raster.dlat << ' ' << raster.dlon << ' ' << raster.nodata << '\n';
  std::FILE* f = std::fopen((base + ".raw").c_str(), "wb");
  const size_t put = f ? std::fwrite(raster.z.data(), sizeof(float), raster.z.size(), f) : 0;
  if (f) std::fclose(f);
  if (!geo || put != raster.z.size()) {
    *error = "cannot write " + base + ".geo/.raw";
    return false;
  }
  return true;
}

float sample_bilinear(const Raster& raster, double lat, double lon) {
  const double y = (raster.top - lat) / raster.dlat, x = (lon - raster.left) / raster.dlon;
  // Within a millionth of a cell of a node counts as on it (the grid's float32
  // running positions drift that little).
  constexpr double snap = 1e-6;
  const double ry = std::round(y), rx = std::round(x);
  // Snapping precedes the bounds test, so a point at y = -4e-7 still counts as row 0.
  const double fy = std::fabs(y - ry) < snap ? ry : y, fx = std::fabs(x - rx) < snap ? rx : x;
  if (fy < 0 || fx < 0 || fy > raster.rows - 1 || fx > raster.cols - 1) return raster.nodata;
  // On the last row the cell above is used: with 5 rows, fy = 4 gives r = 3 and ty = 1. A single
  // row gives r = r1 = 0.
  const int r = std::min(int(fy), raster.rows - 2 < 0 ? 0 : raster.rows - 2);
  const int c = std::min(int(fx), raster.cols - 2 < 0 ? 0 : raster.cols - 2);
  const double ty = fy - r, tx = fx - c;
  const int r1 = std::min(r + 1, raster.rows - 1), c1 = std::min(c + 1, raster.cols - 1);
  double sum = 0.0, weight = 0.0;
  const int rs[2] = {r, r1}, cs[2] = {c, c1};
  const double wy[2] = {1 - ty, ty}, wx[2] = {1 - tx, tx};
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) {
      const double w = wy[i] * wx[j];
      // Skipping zero weights before the validity test keeps a neighbour without value from
      // spoiling a point that lies exactly on a node or edge.
      if (w == 0.0) continue;
      if (!raster.valid(rs[i], cs[j])) return raster.nodata;
      sum += w * raster.at(rs[i], cs[j]);
      weight += w;
    }
  return weight > 0 ? float(sum / weight) : raster.nodata;
}

}  // namespace kelvane
