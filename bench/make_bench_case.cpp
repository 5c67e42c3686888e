// Makes the benchmark's cases: a smooth random surface as a raster, and the
// contours of a raster as a kelvane data set plus the same points for the
// peer programs.
//
//   make_bench_case surface OUT NODES SEED
//       The surface on NODES × NODES nodes over latitude 45 to 46 and
//       longitude 7 to 8: a base height, Gaussian hills and hollows of many
//       widths and a gentle ripple, all fixed by SEED, so that rasters of
//       different sizes sample one and the same surface. Writes OUT.raw and
//       OUT.geo.
//   make_bench_case contours RASTER OUT INTERVAL
//       Contours of the raster RASTER.raw/.geo every INTERVAL units (an
//       integer; "auto:N" takes the interval whose number of points comes
//       nearest to N, by ratio) by marching squares. Writes the data set OUT.bin, OUT.hdr,
//       OUT.atr; the points as OUT.xyzb (float64 lon, lat, z triplets) and as
//       OUT.csv with its OGR description OUT.vrt. Prints
//       "interval I lines L points P".
//   make_bench_case serpentines OUT CROSSINGS
//       Lines that every latitude line from 45 to 46 crosses CROSSINGS times
//       (a multiple of 50): each line runs north and south 50 times over
//       latitude 45 to 46 in a band of its own, the bands side by side over
//       longitude 7 to 8 with values rising eastward by 10 from band to band,
//       16 points to a run; written in a shuffled order, so that a search
//       finds the crossings out of order. Writes OUT.bin, OUT.hdr, OUT.atr and
//       prints "lines L points P".
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "input/dataset_writer.h"
#include "marching_squares.h"
#include "raster.h"

using namespace kelvane;

namespace {

int fail(const std::string& message) {
  std::fprintf(stderr, "make_bench_case: %s\n", message.c_str());
  return 1;
}

struct Bump {
  double lat, lon, sigma, height;
};

// Heights in units; hills of every width from a few cells to half the area.
constexpr double base_height = 800.0;
constexpr int bump_count = 120;
constexpr double ripple_height = 25.0;

int make_surface(const std::string& out, int nodes, unsigned seed) {
  if (nodes < 2) return fail("NODES must be at least 2");
  std::mt19937_64 gen(seed);
  auto uniform = [&](double lo, double hi) {
    return lo + (hi - lo) * double(gen() >> 11) / double(uint64_t(1) << 53);
  };
  Raster r;
  r.rows = r.cols = nodes;
  r.top = 46.0;
  r.left = 7.0;
  r.dlat = r.dlon = 1.0 / (nodes - 1);
  std::vector<Bump> bumps;
  for (int i = 0; i < bump_count; ++i) {
    const double sigma = 0.02 * std::pow(12.0, uniform(0.0, 1.0));
    bumps.push_back({uniform(45.0 - 0.1, 46.1), uniform(7.0 - 0.1, 8.1), sigma,
                     uniform(-250.0, 450.0) * std::sqrt(sigma / 0.24)});
  }
  r.z.resize(size_t(nodes) * size_t(nodes));
  for (int i = 0; i < nodes; ++i)
    for (int j = 0; j < nodes; ++j) {
      const double lat = r.top - i * r.dlat, lon = r.left + j * r.dlon;
      double z = base_height + ripple_height * std::sin(2 * M_PI * (3.1 * lat + 1.7 * lon)) *
                                   std::cos(2 * M_PI * (2.3 * lon - 4.1 * lat));
      for (const Bump& b : bumps) {
        const double d2 = (lat - b.lat) * (lat - b.lat) + (lon - b.lon) * (lon - b.lon);
        z += b.height * std::exp(-d2 / (b.sigma * b.sigma));
      }
      r.z[size_t(i) * size_t(nodes) + size_t(j)] = float(z);
    }
  std::string error;
  if (!write_raster(out, r, &error)) return fail(error);
  return 0;
}

bool write_points(const std::string& out, const std::vector<ContourLine>& lines) {
  std::FILE* xyz = std::fopen((out + ".xyzb").c_str(), "wb");
  std::FILE* csv = std::fopen((out + ".csv").c_str(), "w");
  if (!xyz || !csv) return false;
  std::fputs("x,y,z\n", csv);
  for (const ContourLine& line : lines)
    for (const ContourPoint& p : line.points) {
      const double t[3] = {p.lon, p.lat, double(line.attribute)};
      std::fwrite(t, sizeof t, 1, xyz);
      std::fprintf(csv, "%.9g,%.9g,%d\n", double(p.lon), double(p.lat), int(line.attribute));
    }
  const bool ok = std::fclose(xyz) == 0 && std::fclose(csv) == 0;
  const std::string layer = out.substr(out.find_last_of('/') + 1);
  std::ofstream vrt(out + ".vrt");
  vrt << "<OGRVRTDataSource><OGRVRTLayer name=\"" << layer << "\"><SrcDataSource>" << out
      << ".csv</SrcDataSource><GeometryType>wkbPoint</GeometryType>"
      << "<GeometryField encoding=\"PointFromColumns\" x=\"x\" y=\"y\" z=\"z\"/>"
      << "</OGRVRTLayer></OGRVRTDataSource>\n";
  return ok && bool(vrt);
}

int make_contours(const std::string& raster_base, const std::string& out, const std::string& arg) {
  Raster raster;
  std::string error;
  if (!read_raster(raster_base, raster, &error)) return fail(error);
  int interval = 0;
  if (arg.rfind("auto:", 0) == 0) {
    const double target = double(std::atoll(arg.c_str() + 5));
    double above = 0.0;  // points at interval - 1, more than the target
    for (interval = 1;; ++interval) {
      const double points = double(count_contour_points(raster, interval));
      if (points <= target) {
        if (interval > 1 && above / target < target / std::max(points, 1.0)) --interval;
        break;
      }
      above = points;
    }
  } else {
    interval = std::atoi(arg.c_str());
  }
  if (interval < 1) return fail("INTERVAL must be a positive integer");
  const std::vector<ContourLine> lines = contour_raster(raster, interval);
  if (!write_contour_data_set(out, lines, &error)) return fail(error);
  if (!write_points(out, lines)) return fail("cannot write the point files of " + out);
  size_t points = 0;
  for (const ContourLine& line : lines) points += line.points.size();
  std::printf("interval %d lines %zu points %zu\n", interval, lines.size(), points);
  return 0;
}

}  // namespace

int make_serpentines(const std::string& out, int crossings) {
  constexpr int runs = 50, run_points = 16;
  if (crossings < runs || crossings % runs != 0)
    return fail("CROSSINGS must be a positive multiple of 50");
  const int count = crossings / runs;
  if (count > 32767) return fail("CROSSINGS must be at most 50 * 32767");
  // A step coprime to every count of lines up to 32767 but its own multiples.
  constexpr int shuffle = 7919;
  if (count % shuffle == 0) return fail("CROSSINGS must not be a multiple of 50 * 7919");
  std::vector<ContourLine> lines(static_cast<size_t>(count));
  size_t points = 0;
  for (int k = 0; k < count; ++k) {
    const int band = int(int64_t(k) * shuffle % count);
    ContourLine& line = lines[size_t(k)];
    line.attribute = 10 * band;
    for (int r = 0; r < runs; ++r) {
      const double lon = 7.0 + (double(band) * runs + r + 0.5) / crossings;
      for (int j = 0; j < run_points; ++j) {
        const double t = double(j) / (run_points - 1);
        line.points.push_back({float(45.0 + (r % 2 ? 1.0 - t : t)), float(lon)});
      }
    }
    points += line.points.size();
  }
  std::string error;
  if (!write_contour_data_set(out, lines, &error)) return fail(error);
  std::printf("lines %d points %zu\n", count, points);
  return 0;
}

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "surface" && argc == 5)
    return make_surface(argv[2], std::atoi(argv[3]), unsigned(std::atol(argv[4])));
  if (mode == "contours" && argc == 5) return make_contours(argv[2], argv[3], argv[4]);
  if (mode == "serpentines" && argc == 4) return make_serpentines(argv[2], std::atoi(argv[3]));
  std::fprintf(stderr,
               "usage: make_bench_case surface OUT NODES SEED\n"
               "       make_bench_case contours RASTER OUT INTERVAL|auto:POINTS\n"
               "       make_bench_case serpentines OUT CROSSINGS\n");
  return 2;
}
