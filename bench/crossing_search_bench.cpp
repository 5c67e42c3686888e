// The crossing search per grid line: the file walk against the index, on
// synthetic data sets of growing size, and the cost of loading and indexing;
// the ordering of a line's crossings, and a whole line's evaluation (search,
// ordering, spline set-up and the value at every node).
//
// The data sets are concentric rings around a 4 × 4 field of hills, 20 rings
// per hill, with as many points per ring as the size asks for; grid lines run
// through the whole field, a different one each iteration.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "index/contour_index.h"
#include "input/contour_files.h"
#include "input/contour_loader.h"
#include "input/dataset_writer.h"
#include "interp/crossing_order.h"
#include "interp/crossing_search.h"
#include "pipeline/grid_line.h"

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

// Positions of a line's crossings in the order of discovery, one in ten a
// repeat of an earlier one.
void BM_OrderCrossings(benchmark::State& state) {
  const int n = int(state.range(0));
  std::mt19937 random(18);
  std::uniform_real_distribution<float> place(45.0f, 46.0f);
  std::vector<float> positions(static_cast<size_t>(n)), values(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    positions[size_t(i)] =
        i > 0 && random() % 10 == 0 ? positions[random() % size_t(i)] : place(random);
    values[size_t(i)] = float(i);
  }
  CrossingList list;
  for (auto _ : state) {
    std::copy(positions.begin(), positions.end(), list.positions.begin());
    std::copy(values.begin(), values.end(), list.values.begin());
    benchmark::DoNotOptimize(order_crossings(list, n));
  }
  state.SetItemsProcessed(state.iterations() * n);
}

// Latitude lines of range(0) nodes through the million-vertex data set.
void BM_EvaluateLatitudeLine(benchmark::State& state) {
  ContourFileSet files;
  open_contour_files(data_set(1000000), files);
  ContourData data;
  std::string error;
  if (!load_contour_data(files, data, &error)) std::abort();
  const ContourIndex index = build_contour_index(std::move(data), 1);
  const int nodes = int(state.range(0));
  std::vector<float> latitudes, longitudes;
  for (int i = 0; i < nodes; ++i) longitudes.push_back(7.0f + float(i) / float(nodes));
  for (int i = 0; i < grid_lines; ++i) latitudes.push_back(grid_latitude(i));
  LineContext c;
  c.s.flex = 0.5f;
  c.source.index = &index;
  c.tolerance = 100.0f;
  c.latitudes = &latitudes;
  c.longitudes = &longitudes;
  LineScratch scratch;
  LineNodes out;
  int64_t i = 0;
  for (auto _ : state)
    evaluate_grid_line(c, LineKind::latitude_line, i++ % grid_lines, nullptr, scratch, out);
  state.SetItemsProcessed(state.iterations() * nodes);
}

BENCHMARK(BM_OrderCrossings)->Arg(100)->Arg(1250)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EvaluateLatitudeLine)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);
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
