// The crossing search per grid line: the file walk against the index, on
// synthetic data sets of growing size, and the cost of loading and indexing.
//
// The data sets are concentric rings around a 4 × 4 field of hills, 20 rings
// per hill, with as many points per ring as the size asks for; grid lines run
// through the whole field, a different one each iteration.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>

#include "input/contour_files.h"
#include "input/contour_loader.h"
#include "input/dataset_writer.h"
#include "interp/contour_index.h"
#include "interp/crossing_search.h"

using namespace kelvane;

namespace {

constexpr int hills_per_side = 4;
constexpr int rings_per_hill = 20;
constexpr int grid_lines = 97;  // cycled through by the iterations

std::string data_dir() {
  static const std::string dir = [] {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "kelvane-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    return pattern;
  }();
  return dir;
}

// The data set of about `vertices` points, written once per size.
std::string data_set(int64_t vertices) {
  static std::map<int64_t, std::string> made;
  if (auto it = made.find(vertices); it != made.end()) return it->second;
  const int rings = hills_per_side * hills_per_side * rings_per_hill;
  const int points = std::max<int>(4, int(vertices / rings));
  std::vector<ContourLine> lines;
  for (int h = 0; h < hills_per_side * hills_per_side; ++h)
    for (int k = 1; k <= rings_per_hill; ++k) {
      ContourLine line;
      line.attribute = 100 * k;
      const double lat = 45.125 + 0.25 * (h / hills_per_side);
      const double lon = 7.125 + 0.25 * (h % hills_per_side);
      const double radius = 0.12 * (rings_per_hill + 1 - k) / rings_per_hill;
      for (int i = 0; i <= points; ++i) {
        const double t = 2 * M_PI * (i % points) / points;
        line.points.push_back(
            {float(lat + radius * std::sin(t)), float(lon + radius * std::cos(t))});
      }
      lines.push_back(std::move(line));
    }
  const std::string base = data_dir() + "/rings" + std::to_string(vertices);
  std::string error;
  if (!write_contour_data_set(base, lines, &error)) std::abort();
  return made[vertices] = base;
}

float grid_latitude(int64_t i) {
  return 45.0f + 1.0f * float(i % grid_lines) / grid_lines;
}

void BM_WalkLatitudeLine(benchmark::State& state) {
  ContourFileSet files;
  open_contour_files(data_set(state.range(0)), files);
  CrossingList list;
  int64_t i = 0, crossings = 0;
  for (auto _ : state)
    crossings += find_crossings_at_latitude(files, grid_latitude(i++), list, crossing_limit);
  state.counters["crossings/line"] = double(crossings) / double(i);
}

void BM_IndexLatitudeLine(benchmark::State& state) {
  ContourFileSet files;
  open_contour_files(data_set(state.range(0)), files);
  ContourData data;
  std::string error;
  if (!load_contour_data(files, data, &error)) std::abort();
  const ContourIndex index = build_contour_index(std::move(data), int(state.range(1)));
  CrossingList list;
  int64_t i = 0, crossings = 0;
  for (auto _ : state)
    crossings += find_crossings_at_latitude(index, grid_latitude(i++), list, crossing_limit);
  state.counters["crossings/line"] = double(crossings) / double(i);
}

void BM_LoadAndBuildIndex(benchmark::State& state) {
  ContourFileSet files;
  open_contour_files(data_set(state.range(0)), files);
  for (auto _ : state) {
    ContourData data;
    std::string error;
    if (!load_contour_data(files, data, &error)) std::abort();
    benchmark::DoNotOptimize(build_contour_index(std::move(data), int(state.range(1))));
  }
}

BENCHMARK(BM_WalkLatitudeLine)
    ->RangeMultiplier(10)
    ->Range(10000, 1000000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IndexLatitudeLine)
    ->ArgsProduct({{10000, 100000, 1000000}, {1}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadAndBuildIndex)
    ->ArgsProduct({{10000, 100000, 1000000}, {1, 8}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(data_dir());
  return 0;
}
