// Writes the contours of a smooth synthetic surface as a contour data set:
// two Gaussian hills, z = peak * exp(-(r / sigma)^2) with r the distance from
// the hill's centre in degrees of latitude (longitudes shrunk by the cosine of
// the centre's latitude), contoured every 100 units as closed rings. The hills
// lie far enough apart that their rings never meet.
//
//   make_synthetic_contours BASE
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "kelvane/contour_lines.h"

using namespace kelvane;

namespace {

struct Hill {
  double lat, lon;  // centre
  double sigma;     // width in degrees of latitude
  double peak;      // height at the centre
};

constexpr int points_per_ring = 180;
constexpr int contour_interval = 100;

void add_rings(const Hill& h, std::vector<ContourLine>& lines) {
  const double shrink = std::cos(h.lat * std::numbers::pi / 180.0);
  for (int level = contour_interval; level < h.peak; level += contour_interval) {
    const double r = h.sigma * std::sqrt(std::log(h.peak / level));
    ContourLine line;
    line.attribute = level;
    for (int i = 0; i <= points_per_ring; ++i) {
      const double t = 2.0 * std::numbers::pi * (i % points_per_ring) / points_per_ring;
      line.points.push_back(
          {float(h.lat + r * std::sin(t)), float(h.lon + r * std::cos(t) / shrink)});
    }
    lines.push_back(std::move(line));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_synthetic_contours BASE\n");
    return 2;
  }
  std::vector<ContourLine> lines;
  add_rings({48.5, -118.8, 0.8, 950.0}, lines);
  add_rings({46.4, -117.0, 0.6, 650.0}, lines);
  std::string error;
  if (!write_contour_lines(argv[1], lines, &error)) {
    std::fprintf(stderr, "make_synthetic_contours: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
