// Scores a grid against the raster its contours were drawn from.
//
//   score_grid TRUTH GRID LAT LON DLAT DLON NLAT NLON
//
// GRID is NLAT rows of NLON float32 values, row 0 at LAT, column 0 at LON,
// rows going south by DLAT and columns east by DLON; -9999 or NaN marks a node
// without value. Node positions are stepped as kelvane steps them (float32
// running values). Every node where the truth (TRUTH.raw/.geo, bilinear
// between its nodes) has a value is scored; the others are left out. Prints
// "nodes N rmse R mean_abs A max_abs M no_value S" with S the share of scored
// nodes that have no value in GRID.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "raster.h"

using namespace kelvane;

int main(int argc, char** argv) {
  if (argc != 9) {
    std::fprintf(stderr, "usage: score_grid TRUTH GRID LAT LON DLAT DLON NLAT NLON\n");
    return 2;
  }
  Raster truth;
  std::string error;
  if (!read_raster(argv[1], truth, &error)) {
    std::fprintf(stderr, "score_grid: %s\n", error.c_str());
    return 1;
  }
  const float lat0 = std::strtof(argv[3], nullptr), lon0 = std::strtof(argv[4], nullptr);
  const float dlat = std::strtof(argv[5], nullptr), dlon = std::strtof(argv[6], nullptr);
  const int nlat = std::atoi(argv[7]), nlon = std::atoi(argv[8]);
  std::vector<float> grid(size_t(nlat) * size_t(nlon));
  std::FILE* f = std::fopen(argv[2], "rb");
  const size_t got = f ? std::fread(grid.data(), sizeof(float), grid.size(), f) : 0;
  if (f) std::fclose(f);
  if (got != grid.size()) {
    std::fprintf(stderr, "score_grid: %s holds fewer than %d x %d values\n", argv[2], nlat, nlon);
    return 1;
  }
  int64_t scored = 0, without_value = 0;
  double sum_sq = 0.0, sum_abs = 0.0, max_abs = 0.0;
  float lat = lat0;
  for (int r = 0; r < nlat; ++r, lat -= dlat) {
    float lon = lon0;
    for (int c = 0; c < nlon; ++c, lon += dlon) {
      const float t = sample_bilinear(truth, lat, lon);
      if (t == truth.nodata) continue;
      ++scored;
      const float v = grid[size_t(r) * size_t(nlon) + size_t(c)];
      if (v == -9999.0f || std::isnan(v)) {
        ++without_value;
        continue;
      }
      const double e = std::fabs(double(v) - double(t));
      sum_sq += e * e;
      sum_abs += e;
      max_abs = std::max(max_abs, e);
    }
  }
  const int64_t valued = scored - without_value;
  std::printf("nodes %lld rmse %.4f mean_abs %.4f max_abs %.4f no_value %.4f\n", (long long)scored,
              valued ? std::sqrt(sum_sq / valued) : 0.0, valued ? sum_abs / valued : 0.0, max_abs,
              scored ? double(without_value) / scored : 0.0);
  return 0;
}
